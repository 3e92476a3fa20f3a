// The commands of Program Manager's menus and the controls of its dialogs.
#pragma once

#define IDM_NEW 100
#define IDM_OPEN 101
#define IDM_DELETE 102
#define IDM_PROPERTIES 103
#define IDM_RUN 104
#define IDM_EXITWINDOWS 105
#define IDM_AUTOARRANGE 200
#define IDM_MINIMIZEONUSE 201
#define IDM_SAVESETTINGS 202
#define IDM_CASCADE 300
#define IDM_TILE 301
#define IDM_ARRANGEICONS 302
#define IDM_FIRSTGROUP 310
#define IDM_ABOUT 400

#define IDC_NEWGROUP 10
#define IDC_NEWITEM 11
#define IDC_DESCRIPTION 20
#define IDC_COMMAND 21
#define IDC_DIRECTORY 22
#define IDC_MINIMIZED 23
#define IDC_BROWSE 24

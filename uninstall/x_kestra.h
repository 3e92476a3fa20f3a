// X_Kestra's shared state: the install path typed into the dialog, and the dialog procedure that
// has Program Manager drop the program's Startup item before the files go.
#pragma once

#include <windows.h>

#define IDC_PATH 101

// The path field's contents, read with this limit including the terminating zero.
#define INSTALL_PATH_SIZE 255
// The install path, a backslash and the longest 8.3 name, with the terminating zero.
#define WORK_PATH_SIZE (INSTALL_PATH_SIZE - 1 + 1 + 12 + 1)

extern char InstallPath[INSTALL_PATH_SIZE];

BOOL UninstallDialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

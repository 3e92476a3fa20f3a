// Program Manager's shared state: its groups and their items, kept in PROGMAN.INI of the Windows
// directory, the group windows that show them, and the commands of its menus, dialogs and DDE
// server.
#pragma once

#include <windows.h>

#define MAX_GROUPS 16
#define MAX_ITEMS 32
#define NAME_SIZE 64
#define COMMAND_SIZE 128

typedef struct tagPROGRAMITEM {
    char szName[NAME_SIZE];
    char szCommand[COMMAND_SIZE];
    char szDirectory[COMMAND_SIZE]; // the working directory, "" for the program's own
    BOOL bMinimized;                // runs as an icon
    HICON hIcon;                    // the program's first icon, made when the item is shown
} PROGRAMITEM;

typedef struct tagPROGRAMGROUP {
    char szName[NAME_SIZE];
    WORD wItems;
    PROGRAMITEM Items[MAX_ITEMS];
    short nSelected; // the selected item, -1 for none
    short nColumns;  // the columns of its item grid as the last arrangement left them, 0 none
    RECT rcWindow;   // where its window was, in Program Manager's client area
    BOOL bPlaced;    // rcWindow holds a place read from the file or taken from the window
    BOOL bIconic;    // the window was an icon
    HWND hWnd;
} PROGRAMGROUP;

// The options of the Options menu, kept in PROGMAN.INI's [Settings].
typedef struct tagPROGMANOPTIONS {
    BOOL bAutoArrange;
    BOOL bMinimizeOnUse;
    BOOL bSaveSettings;
} PROGMANOPTIONS;

extern PROGRAMGROUP Groups[MAX_GROUPS];
extern WORD GroupCount;
extern short ActiveGroup; // -1 for none
extern PROGMANOPTIONS Options;
extern HWND ManagerWindow;
extern HINSTANCE Instance;

// groups.cpp
void LoadGroups(void);
BOOL SaveGroups(void);
short FindGroup(LPCSTR lpszName);
short FindItem(PROGRAMGROUP* lpGroup, LPCSTR lpszName);
short AddGroup(LPCSTR lpszName);
BOOL AddItem(PROGRAMGROUP* lpGroup, LPCSTR lpszCommand, LPCSTR lpszName);
void DeleteItemAt(PROGRAMGROUP* lpGroup, short nItem);
void DeleteGroupAt(short nGroup);
BOOL RunCommand(LPCSTR lpszCommand, LPCSTR lpszDirectory, BOOL bMinimized);
void RunItem(PROGRAMITEM* lpItem);
void RunGroup(LPCSTR lpszName);

// groupwnd.cpp
void RegisterGroupClass(HINSTANCE hInstance);
HWND CreateGroupWindow(short nGroup);
void ShowGroupWindow(short nGroup, short nShow);
void RepaintGroup(short nGroup);
void ArrangeItems(short nGroup);
void ActivateGroup(short nGroup);
void UpdateGroupCaptions(void);
short GroupOfWindow(HWND hWnd);

// arrange.cpp
void CascadeGroups(void);
void TileGroups(void);
void ArrangeGroupIcons(void);

// dialogs.cpp
void NewObjectDialog(void);
void PropertiesDialog(void);
void DeleteSelected(void);
void RunDialog(void);
BOOL ExitWindowsDialog(void);
void AboutDialog(void);

// dde.cpp
LRESULT DdeInitiate(HWND hWnd, HWND hClient, LPARAM lParam);
LRESULT DdeExecute(HWND hWnd, HWND hClient, LPARAM lParam);
LRESULT DdeTerminate(HWND hWnd, HWND hClient);
BOOL ExecuteCommands(LPSTR lpszCommands);

// Program Manager's shared state: its groups and their items, kept in PROGMAN.INI of the Windows
// directory, and the commands its DDE server carries out.
#pragma once

#include <windows.h>

#define MAX_GROUPS 16
#define MAX_ITEMS 32
#define NAME_SIZE 64
#define COMMAND_SIZE 128

typedef struct tagPROGRAMITEM {
    char szName[NAME_SIZE];
    char szCommand[COMMAND_SIZE];
} PROGRAMITEM;

typedef struct tagPROGRAMGROUP {
    char szName[NAME_SIZE];
    WORD wItems;
    PROGRAMITEM Items[MAX_ITEMS];
    HWND hWnd;
} PROGRAMGROUP;

extern PROGRAMGROUP Groups[MAX_GROUPS];
extern WORD GroupCount;
extern short ActiveGroup; // -1 for none
extern HWND ManagerWindow;
extern HINSTANCE Instance;

// groups.cpp
void LoadGroups(void);
void SaveGroups(void);
short FindGroup(LPCSTR lpszName);
short FindItem(PROGRAMGROUP* lpGroup, LPCSTR lpszName);
short AddGroup(LPCSTR lpszName);
BOOL AddItem(PROGRAMGROUP* lpGroup, LPCSTR lpszCommand, LPCSTR lpszName);
void DeleteItemAt(PROGRAMGROUP* lpGroup, short nItem);
void RunGroup(LPCSTR lpszName);

// progman.cpp
HWND CreateGroupWindow(short nGroup);
void ShowGroupWindow(short nGroup, short nShow);
void RepaintGroup(short nGroup);

// dde.cpp
LRESULT DdeInitiate(HWND hWnd, HWND hClient, LPARAM lParam);
LRESULT DdeExecute(HWND hWnd, HWND hClient, LPARAM lParam);
LRESULT DdeTerminate(HWND hWnd, HWND hClient);
BOOL ExecuteCommands(LPSTR lpszCommands);

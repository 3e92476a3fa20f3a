// The groups and their items, kept in PROGMAN.INI of the Windows directory:
//
//   [Groups]            Count=2
//   [Group1]            Name=Main, Count=3, then Name1=Notepad, Command1=NOTEPAD.EXE, ...
//
// The file is read when Program Manager starts and written again after every change.
#include "progman.h"

#define PROFILE "PROGMAN.INI"

PROGRAMGROUP Groups[MAX_GROUPS];
WORD GroupCount;
short ActiveGroup = -1;

void LoadGroups(void) {
    char szSection[16];
    char szKey[16];
    WORD i, j, wItems;

    GroupCount = (WORD)GetPrivateProfileInt("Groups", "Count", 0, PROFILE);
    if (GroupCount > MAX_GROUPS)
        GroupCount = MAX_GROUPS;
    for (i = 0; i < GroupCount; i++) {
        PROGRAMGROUP* lpGroup = &Groups[i];
        wsprintf(szSection, "Group%d", i + 1);
        GetPrivateProfileString(szSection, "Name", "", lpGroup->szName, NAME_SIZE, PROFILE);
        wItems = (WORD)GetPrivateProfileInt(szSection, "Count", 0, PROFILE);
        if (wItems > MAX_ITEMS)
            wItems = MAX_ITEMS;
        lpGroup->wItems = wItems;
        for (j = 0; j < wItems; j++) {
            wsprintf(szKey, "Name%d", j + 1);
            GetPrivateProfileString(szSection, szKey, "", lpGroup->Items[j].szName, NAME_SIZE,
                                    PROFILE);
            wsprintf(szKey, "Command%d", j + 1);
            GetPrivateProfileString(szSection, szKey, "", lpGroup->Items[j].szCommand, COMMAND_SIZE,
                                    PROFILE);
        }
    }
}

void SaveGroups(void) {
    char szSection[16];
    char szKey[16];
    char szNumber[8];
    WORD i, j;

    wsprintf(szNumber, "%d", GroupCount);
    WritePrivateProfileString("Groups", "Count", szNumber, PROFILE);
    for (i = 0; i < MAX_GROUPS; i++) {
        wsprintf(szSection, "Group%d", i + 1);
        WritePrivateProfileString(szSection, NULL, NULL, PROFILE);
        if (i >= GroupCount)
            continue;
        WritePrivateProfileString(szSection, "Name", Groups[i].szName, PROFILE);
        wsprintf(szNumber, "%d", Groups[i].wItems);
        WritePrivateProfileString(szSection, "Count", szNumber, PROFILE);
        for (j = 0; j < Groups[i].wItems; j++) {
            wsprintf(szKey, "Name%d", j + 1);
            WritePrivateProfileString(szSection, szKey, Groups[i].Items[j].szName, PROFILE);
            wsprintf(szKey, "Command%d", j + 1);
            WritePrivateProfileString(szSection, szKey, Groups[i].Items[j].szCommand, PROFILE);
        }
    }
}

short FindGroup(LPCSTR lpszName) {
    WORD i;

    for (i = 0; i < GroupCount; i++)
        if (lstrcmpi(Groups[i].szName, lpszName) == 0)
            return (short)i;
    return -1;
}

short FindItem(PROGRAMGROUP* lpGroup, LPCSTR lpszName) {
    WORD i;

    for (i = 0; i < lpGroup->wItems; i++)
        if (lstrcmpi(lpGroup->Items[i].szName, lpszName) == 0)
            return (short)i;
    return -1;
}

short AddGroup(LPCSTR lpszName) {
    PROGRAMGROUP* lpGroup;

    if (GroupCount >= MAX_GROUPS || !*lpszName)
        return -1;
    lpGroup = &Groups[GroupCount];
    lstrcpyn(lpGroup->szName, lpszName, NAME_SIZE);
    lpGroup->wItems = 0;
    lpGroup->hWnd = NULL;
    return (short)GroupCount++;
}

BOOL AddItem(PROGRAMGROUP* lpGroup, LPCSTR lpszCommand, LPCSTR lpszName) {
    PROGRAMITEM* lpItem;
    LPCSTR lp;
    LPCSTR lpFile;
    short n;

    if (lpGroup->wItems >= MAX_ITEMS || !*lpszCommand)
        return FALSE;
    lpItem = &lpGroup->Items[lpGroup->wItems];
    lstrcpyn(lpItem->szCommand, lpszCommand, COMMAND_SIZE);
    if (lpszName && *lpszName) {
        lstrcpyn(lpItem->szName, lpszName, NAME_SIZE);
    } else {
        // Without a name the item takes its program's file name, without the extension.
        lpFile = lpszCommand;
        for (lp = lpszCommand; *lp && *lp != ' '; lp++)
            if (*lp == '\\' || *lp == ':')
                lpFile = lp + 1;
        lstrcpyn(lpItem->szName, lpFile, NAME_SIZE);
        for (n = 0; lpItem->szName[n]; n++)
            if (lpItem->szName[n] == '.' || lpItem->szName[n] == ' ') {
                lpItem->szName[n] = '\0';
                break;
            }
    }
    lpGroup->wItems++;
    return TRUE;
}

void DeleteItemAt(PROGRAMGROUP* lpGroup, short nItem) {
    WORD i;

    for (i = (WORD)nItem; i + 1 < lpGroup->wItems; i++)
        lpGroup->Items[i] = lpGroup->Items[i + 1];
    lpGroup->wItems--;
}

// Starts the items of a group in order, as the session's start runs the Startup group.
// The commands are copied first: a program started here may change the groups through DDE.
void RunGroup(LPCSTR lpszName) {
    static PROGRAMITEM Commands[MAX_ITEMS];
    short nGroup = FindGroup(lpszName);
    WORD wCount, i;

    if (nGroup < 0)
        return;
    wCount = Groups[nGroup].wItems;
    for (i = 0; i < wCount; i++)
        Commands[i] = Groups[nGroup].Items[i];
    for (i = 0; i < wCount; i++)
        WinExec(Commands[i].szCommand, SW_SHOWNORMAL);
}

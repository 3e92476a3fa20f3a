// The groups and their items, kept in PROGMAN.INI of the Windows directory:
//
//   [Settings]          AutoArrange=1, MinOnRun=0, SaveSettings=1
//   [Groups]            Count=2
//   [Group1]            Name=Main, Count=3, Window=8 8 208 128 1,
//                       then Name1=Notepad, Command1=NOTEPAD.EXE, Dir1=C:\TEXTS, Min1=1, ...
//
// Dir and Min are written only for an item that has them. The file is read when Program
// Manager starts and written again after every change.
#include <direct.h>
#include <stdlib.h>

#include "progman.h"

#define PROFILE "PROGMAN.INI"

PROGRAMGROUP Groups[MAX_GROUPS];
WORD GroupCount;
short ActiveGroup = -1;
PROGMANOPTIONS Options;

// A name or command line holds no control character: one read from a damaged file or given
// through DDE would break the line it is saved on, so it becomes a blank, and blanks at either
// end go, as the profile drops them when it reads the value back.
static void CleanText(LPSTR lpsz) {
    LPSTR lpFrom = lpsz;
    LPSTR lpTo = lpsz;
    LPSTR lpEnd = lpsz;

    while ((BYTE)*lpFrom <= ' ' && *lpFrom)
        lpFrom++;
    for (; *lpFrom; lpFrom++) {
        *lpTo++ = (BYTE)*lpFrom < ' ' ? ' ' : *lpFrom;
        if (lpTo[-1] != ' ')
            lpEnd = lpTo;
    }
    *lpEnd = '\0';
}

static void ReadText(LPCSTR lpszSection, LPCSTR lpszKey, LPSTR lpszText, short nSize) {
    GetPrivateProfileString(lpszSection, lpszKey, "", lpszText, nSize, PROFILE);
    CleanText(lpszText);
}

static BOOL ReadFlag(LPCSTR lpszSection, LPCSTR lpszKey, BOOL bDefault) {
    return GetPrivateProfileInt(lpszSection, lpszKey, bDefault, PROFILE) != 0;
}

// "left top right bottom show" of a group's window; a value that does not hold four numbers
// leaves the group to the cascade.
static void ReadPlacement(LPCSTR lpszSection, PROGRAMGROUP* lpGroup) {
    char szValue[64];
    short Numbers[5];
    short n = 0;
    LPSTR lp = szValue;
    LPSTR lpEnd;
    long lValue;

    lpGroup->bPlaced = FALSE;
    lpGroup->bIconic = FALSE;
    if (!GetPrivateProfileString(lpszSection, "Window", "", szValue, sizeof(szValue), PROFILE))
        return;
    while (n < 5) {
        lValue = strtol(lp, &lpEnd, 10);
        if (lpEnd == lp || lValue < -0x7FFF || lValue > 0x7FFF)
            break;
        Numbers[n++] = (short)lValue;
        lp = lpEnd;
    }
    if (n < 4 || Numbers[2] <= Numbers[0] || Numbers[3] <= Numbers[1])
        return;
    SetRect(&lpGroup->rcWindow, Numbers[0], Numbers[1], Numbers[2], Numbers[3]);
    lpGroup->bPlaced = TRUE;
    lpGroup->bIconic = n == 5 && Numbers[4] == SW_SHOWMINIMIZED;
}

// A group without a name and an item without a command line, left by a damaged file or a count
// larger than what the file lists, are not read.
void LoadGroups(void) {
    char szSection[16];
    char szKey[16];
    WORD wGroups, wListed, i, j;

    Options.bAutoArrange = ReadFlag("Settings", "AutoArrange", TRUE);
    Options.bMinimizeOnUse = ReadFlag("Settings", "MinOnRun", FALSE);
    Options.bSaveSettings = ReadFlag("Settings", "SaveSettings", TRUE);
    wGroups = (WORD)GetPrivateProfileInt("Groups", "Count", 0, PROFILE);
    if (wGroups > MAX_GROUPS)
        wGroups = MAX_GROUPS;
    GroupCount = 0;
    for (i = 0; i < wGroups; i++) {
        PROGRAMGROUP* lpGroup = &Groups[GroupCount];
        wsprintf(szSection, "Group%d", i + 1);
        ReadText(szSection, "Name", lpGroup->szName, NAME_SIZE);
        if (!lpGroup->szName[0])
            continue;
        ReadPlacement(szSection, lpGroup);
        wListed = (WORD)GetPrivateProfileInt(szSection, "Count", 0, PROFILE);
        if (wListed > MAX_ITEMS)
            wListed = MAX_ITEMS;
        lpGroup->wItems = 0;
        for (j = 0; j < wListed; j++) {
            PROGRAMITEM* lpItem = &lpGroup->Items[lpGroup->wItems];
            wsprintf(szKey, "Command%d", j + 1);
            ReadText(szSection, szKey, lpItem->szCommand, COMMAND_SIZE);
            if (!lpItem->szCommand[0])
                continue;
            wsprintf(szKey, "Name%d", j + 1);
            ReadText(szSection, szKey, lpItem->szName, NAME_SIZE);
            wsprintf(szKey, "Dir%d", j + 1);
            ReadText(szSection, szKey, lpItem->szDirectory, COMMAND_SIZE);
            wsprintf(szKey, "Min%d", j + 1);
            lpItem->bMinimized = ReadFlag(szSection, szKey, FALSE);
            lpItem->hIcon = 0;
            lpGroup->wItems++;
        }
        lpGroup->nSelected = lpGroup->wItems ? 0 : -1;
        lpGroup->nColumns = 0;
        lpGroup->hWnd = 0;
        GroupCount++;
    }
}

// Where a group's window is now, for the file.
static void TakePlacement(PROGRAMGROUP* lpGroup) {
    POINT pt;

    if (!lpGroup->hWnd || !IsWindow(lpGroup->hWnd))
        return;
    lpGroup->bIconic = IsIconic(lpGroup->hWnd);
    if (lpGroup->bIconic && lpGroup->bPlaced)
        return;
    GetWindowRect(lpGroup->hWnd, &lpGroup->rcWindow);
    pt.x = lpGroup->rcWindow.left;
    pt.y = lpGroup->rcWindow.top;
    ScreenToClient(ManagerWindow, &pt);
    OffsetRect(&lpGroup->rcWindow, (short)(pt.x - lpGroup->rcWindow.left),
               (short)(pt.y - lpGroup->rcWindow.top));
    lpGroup->bPlaced = TRUE;
}

// Removes a section, and a second copy of it that an edited file may hold, so that no key of an
// old copy outlives the save.
static void RemoveSection(LPCSTR lpszSection) {
    char szKeys[8];
    short n;

    for (n = 0; n < MAX_GROUPS; n++) {
        WritePrivateProfileString(lpszSection, NULL, NULL, PROFILE);
        if (!GetPrivateProfileString(lpszSection, NULL, "", szKeys, sizeof(szKeys), PROFILE))
            break;
    }
}

BOOL SaveGroups(void) {
    char szSection[16];
    char szKey[16];
    char szNumber[64];
    WORD i, j;
    BOOL bOk = TRUE;

    wsprintf(szNumber, "%d", GroupCount);
    bOk &= WritePrivateProfileString("Settings", "AutoArrange", Options.bAutoArrange ? "1" : "0",
                                     PROFILE);
    bOk &= WritePrivateProfileString("Settings", "MinOnRun", Options.bMinimizeOnUse ? "1" : "0",
                                     PROFILE);
    bOk &= WritePrivateProfileString("Settings", "SaveSettings", Options.bSaveSettings ? "1" : "0",
                                     PROFILE);
    bOk &= WritePrivateProfileString("Groups", "Count", szNumber, PROFILE);
    for (i = 0; i < MAX_GROUPS; i++) {
        PROGRAMGROUP* lpGroup = &Groups[i];
        wsprintf(szSection, "Group%d", i + 1);
        RemoveSection(szSection);
        if (i >= GroupCount)
            continue;
        bOk &= WritePrivateProfileString(szSection, "Name", lpGroup->szName, PROFILE);
        TakePlacement(lpGroup);
        if (lpGroup->bPlaced) {
            wsprintf(szNumber, "%d %d %d %d %d", lpGroup->rcWindow.left, lpGroup->rcWindow.top,
                     lpGroup->rcWindow.right, lpGroup->rcWindow.bottom,
                     lpGroup->bIconic ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
            bOk &= WritePrivateProfileString(szSection, "Window", szNumber, PROFILE);
        }
        wsprintf(szNumber, "%d", lpGroup->wItems);
        bOk &= WritePrivateProfileString(szSection, "Count", szNumber, PROFILE);
        for (j = 0; j < lpGroup->wItems; j++) {
            PROGRAMITEM* lpItem = &lpGroup->Items[j];
            wsprintf(szKey, "Name%d", j + 1);
            bOk &= WritePrivateProfileString(szSection, szKey, lpItem->szName, PROFILE);
            wsprintf(szKey, "Command%d", j + 1);
            bOk &= WritePrivateProfileString(szSection, szKey, lpItem->szCommand, PROFILE);
            if (lpItem->szDirectory[0]) {
                wsprintf(szKey, "Dir%d", j + 1);
                bOk &= WritePrivateProfileString(szSection, szKey, lpItem->szDirectory, PROFILE);
            }
            if (lpItem->bMinimized) {
                wsprintf(szKey, "Min%d", j + 1);
                bOk &= WritePrivateProfileString(szSection, szKey, "1", PROFILE);
            }
        }
    }
    // The writes above reach the disk as one replacement of the file, now.
    bOk &= WritePrivateProfileString(NULL, NULL, NULL, PROFILE);
    return bOk;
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
    CleanText(lpGroup->szName);
    lpGroup->wItems = 0;
    lpGroup->nSelected = -1;
    lpGroup->nColumns = 0;
    lpGroup->bPlaced = FALSE;
    lpGroup->bIconic = FALSE;
    lpGroup->hWnd = 0;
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
    CleanText(lpItem->szCommand);
    lpItem->szDirectory[0] = '\0';
    lpItem->bMinimized = FALSE;
    lpItem->hIcon = 0;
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
    CleanText(lpItem->szName);
    lpGroup->nSelected = (short)lpGroup->wItems;
    lpGroup->wItems++;
    return TRUE;
}

void DeleteItemAt(PROGRAMGROUP* lpGroup, short nItem) {
    WORD i;

    if (lpGroup->Items[nItem].hIcon)
        DestroyIcon(lpGroup->Items[nItem].hIcon);
    for (i = (WORD)nItem; i + 1 < lpGroup->wItems; i++)
        lpGroup->Items[i] = lpGroup->Items[i + 1];
    lpGroup->wItems--;
    if (lpGroup->nSelected >= (short)lpGroup->wItems)
        lpGroup->nSelected = (short)lpGroup->wItems - 1;
}

void DeleteGroupAt(short nGroup) {
    WORD i;

    while (Groups[nGroup].wItems)
        DeleteItemAt(&Groups[nGroup], (short)(Groups[nGroup].wItems - 1));
    if (Groups[nGroup].hWnd)
        DestroyWindow(Groups[nGroup].hWnd);
    for (i = (WORD)nGroup; i + 1 < GroupCount; i++)
        Groups[i] = Groups[i + 1];
    GroupCount--;
    if (ActiveGroup == nGroup)
        ActiveGroup = -1;
    else if (ActiveGroup > nGroup)
        ActiveGroup--;
}

// Starts a command line in its working directory; FALSE when WinExec refused it.
BOOL RunCommand(LPCSTR lpszCommand, LPCSTR lpszDirectory, BOOL bMinimized) {
    char szCurrent[COMMAND_SIZE];
    BOOL bMoved = FALSE;
    UINT uResult;

    if (lpszDirectory && *lpszDirectory && _getcwd(szCurrent, sizeof(szCurrent))) {
        if (lpszDirectory[1] == ':')
            _chdrive((short)((lpszDirectory[0] | 0x20) - 'a' + 1));
        bMoved = _chdir(lpszDirectory) == 0;
    }
    uResult = WinExec(lpszCommand, bMinimized ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL);
    if (bMoved) {
        _chdrive((short)((szCurrent[0] | 0x20) - 'a' + 1));
        _chdir(szCurrent);
    }
    return uResult > 31;
}

// An item started by the user: a program that cannot be started is reported, and Program
// Manager gets out of the way when the user asked it to.
void RunItem(PROGRAMITEM* lpItem) {
    char szText[COMMAND_SIZE + 96];

    if (!RunCommand(lpItem->szCommand, lpItem->szDirectory, lpItem->bMinimized)) {
        wsprintf(szText, "Cannot run the program %s.", (LPSTR)lpItem->szCommand);
        MessageBox(ManagerWindow, szText, "Program Manager", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (Options.bMinimizeOnUse)
        ShowWindow(ManagerWindow, SW_MINIMIZE);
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
        RunCommand(Commands[i].szCommand, Commands[i].szDirectory, Commands[i].bMinimized);
}

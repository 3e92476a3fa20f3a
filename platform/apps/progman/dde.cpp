// Program Manager's DDE server, for the application and topic "PROGMAN": it answers an initiate
// broadcast, carries out execute strings of bracketed commands and acknowledges each one,
// positively when every command of it held, negatively otherwise.
//
//   [CreateGroup(name)]            make the group (or find it) and make it the active one
//   [ShowGroup(name,n)]            show the group as ShowWindow's n does (1 show and activate,
//                                  2 minimize and activate, 6 minimize, 7 minimize without
//                                  activating...)
//   [AddItem(command line,name)]   add an item to the active group
//   [DeleteItem(name)]             delete an item of the active group
//   [DeleteGroup(name)]            delete a group
//
// A string that does not parse is refused as a whole and changes nothing.
#include <stdlib.h>

#include "progman.h"

#define MAX_COMMANDS 16
#define MAX_ARGS 4
#define ARG_SIZE 128

typedef struct tagDDECOMMAND {
    char szName[32];
    WORD wArgs;
    char szArgs[MAX_ARGS][ARG_SIZE];
} DDECOMMAND;

static DDECOMMAND Commands[MAX_COMMANDS];

static LPSTR SkipBlanks(LPSTR lp) {
    while (*lp == ' ' || *lp == '\t' || *lp == '\r' || *lp == '\n')
        lp++;
    return lp;
}

// Parses "[name(arg,arg)]..." into Commands; the number of commands, or -1 when it does not
// parse.
static short ParseCommands(LPSTR lpsz) {
    short nCount = 0;
    WORD n;

    lpsz = SkipBlanks(lpsz);
    while (*lpsz) {
        DDECOMMAND* lpCmd;
        if (*lpsz != '[' || nCount >= MAX_COMMANDS)
            return -1;
        lpCmd = &Commands[nCount];
        lpsz = SkipBlanks(lpsz + 1);
        for (n = 0; (IsCharAlphaNumeric(*lpsz)) && (WORD)(n + 1) < (WORD)sizeof(lpCmd->szName); n++)
            lpCmd->szName[n] = *lpsz++;
        lpCmd->szName[n] = '\0';
        if (n == 0)
            return -1;
        lpCmd->wArgs = 0;
        lpsz = SkipBlanks(lpsz);
        if (*lpsz == '(') {
            lpsz++;
            for (;;) {
                LPSTR lpArg;
                BOOL fQuoted;
                if (lpCmd->wArgs >= MAX_ARGS)
                    return -1;
                lpArg = lpCmd->szArgs[lpCmd->wArgs++];
                lpsz = SkipBlanks(lpsz);
                fQuoted = *lpsz == '"';
                if (fQuoted)
                    lpsz++;
                for (n = 0; *lpsz && (fQuoted ? *lpsz != '"' : (*lpsz != ',' && *lpsz != ')'));
                     lpsz++) {
                    if (n + 1 >= ARG_SIZE)
                        return -1;
                    lpArg[n++] = *lpsz;
                }
                if (fQuoted) {
                    if (*lpsz != '"')
                        return -1;
                    lpsz = SkipBlanks(lpsz + 1);
                } else {
                    while (n > 0 && lpArg[n - 1] == ' ')
                        n--;
                }
                lpArg[n] = '\0';
                if (*lpsz == ',') {
                    lpsz++;
                    continue;
                }
                if (*lpsz != ')')
                    return -1;
                lpsz++;
                break;
            }
        }
        lpsz = SkipBlanks(lpsz);
        if (*lpsz != ']')
            return -1;
        lpsz = SkipBlanks(lpsz + 1);
        nCount++;
    }
    return nCount;
}

static BOOL IsCommand(const DDECOMMAND* lpCmd, LPCSTR lpszName, WORD wMinArgs, WORD wMaxArgs) {
    return lstrcmpi(lpCmd->szName, lpszName) == 0 && lpCmd->wArgs >= wMinArgs &&
           lpCmd->wArgs <= wMaxArgs;
}

static BOOL CarryOut(const DDECOMMAND* lpCmd) {
    short nGroup;
    short nItem;

    if (IsCommand(lpCmd, "CreateGroup", 1, 2)) {
        nGroup = FindGroup(lpCmd->szArgs[0]);
        if (nGroup < 0) {
            nGroup = AddGroup(lpCmd->szArgs[0]);
            if (nGroup < 0)
                return FALSE;
            CreateGroupWindow(nGroup);
        }
        ShowGroupWindow(nGroup, SW_SHOWNORMAL);
        SaveGroups();
        return TRUE;
    }
    if (IsCommand(lpCmd, "ShowGroup", 2, 2)) {
        nGroup = FindGroup(lpCmd->szArgs[0]);
        if (nGroup < 0)
            return FALSE;
        ShowGroupWindow(nGroup, (short)atoi(lpCmd->szArgs[1]));
        return TRUE;
    }
    if (IsCommand(lpCmd, "AddItem", 1, 4)) {
        if (ActiveGroup < 0)
            return FALSE;
        if (!AddItem(&Groups[ActiveGroup], lpCmd->szArgs[0],
                     lpCmd->wArgs > 1 ? lpCmd->szArgs[1] : ""))
            return FALSE;
        SaveGroups();
        RepaintGroup(ActiveGroup);
        return TRUE;
    }
    if (IsCommand(lpCmd, "DeleteItem", 1, 1)) {
        if (ActiveGroup < 0)
            return FALSE;
        nItem = FindItem(&Groups[ActiveGroup], lpCmd->szArgs[0]);
        if (nItem < 0)
            return FALSE;
        DeleteItemAt(&Groups[ActiveGroup], nItem);
        SaveGroups();
        RepaintGroup(ActiveGroup);
        return TRUE;
    }
    if (IsCommand(lpCmd, "DeleteGroup", 1, 1)) {
        nGroup = FindGroup(lpCmd->szArgs[0]);
        if (nGroup < 0)
            return FALSE;
        DeleteGroupAt(nGroup);
        SaveGroups();
        return TRUE;
    }
    return FALSE;
}

BOOL ExecuteCommands(LPSTR lpszCommands) {
    short nCount = ParseCommands(lpszCommands);
    short i;

    if (nCount <= 0)
        return FALSE;
    for (i = 0; i < nCount; i++)
        if (!CarryOut(&Commands[i]))
            return FALSE;
    return TRUE;
}

static BOOL IsProgmanAtom(ATOM aName) {
    char szName[32];

    if (!aName)
        return TRUE;
    if (!GlobalGetAtomName(aName, szName, sizeof(szName)))
        return FALSE;
    return lstrcmpi(szName, "PROGMAN") == 0;
}

LRESULT DdeInitiate(HWND hWnd, HWND hClient, LPARAM lParam) {
    if (hClient == hWnd || !IsProgmanAtom(LOWORD(lParam)) || !IsProgmanAtom(HIWORD(lParam)))
        return 0;
    // The client deletes the atoms of the answer.
    SendMessage(hClient, WM_DDE_ACK, hWnd,
                MAKELPARAM(GlobalAddAtom("PROGMAN"), GlobalAddAtom("PROGMAN")));
    return 0;
}

LRESULT DdeExecute(HWND hWnd, HWND hClient, LPARAM lParam) {
    HGLOBAL hCommands = HIWORD(lParam);
    LPSTR lpszCommands = (LPSTR)GlobalLock(hCommands);
    BOOL fDone = FALSE;

    if (lpszCommands) {
        fDone = ExecuteCommands(lpszCommands);
        GlobalUnlock(hCommands);
    }
    if (!PostMessage(hClient, WM_DDE_ACK, hWnd, MAKELPARAM(fDone ? 0x8000 : 0, hCommands)))
        GlobalFree(hCommands);
    return 0;
}

LRESULT DdeTerminate(HWND hWnd, HWND hClient) {
    PostMessage(hClient, WM_DDE_TERMINATE, hWnd, 0);
    return 0;
}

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

#include "ddeparse.h"
#include "progman.h"

static DDECOMMAND Commands[MAX_COMMANDS];
// Whether the commands carried out so far changed the groups, to be saved once at the end.
static BOOL Changed;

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
        Changed = TRUE;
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
        Changed = TRUE;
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
        Changed = TRUE;
        RepaintGroup(ActiveGroup);
        return TRUE;
    }
    if (IsCommand(lpCmd, "DeleteGroup", 1, 1)) {
        nGroup = FindGroup(lpCmd->szArgs[0]);
        if (nGroup < 0)
            return FALSE;
        DeleteGroupAt(nGroup);
        Changed = TRUE;
        return TRUE;
    }
    return FALSE;
}

// The commands of one execute string are saved together, as one replacement of PROGMAN.INI;
// the string is acknowledged positively when every command held and the file was written.
BOOL ExecuteCommands(LPSTR lpszCommands) {
    short nCount = ParseDdeCommands(lpszCommands, Commands);
    BOOL bOk = TRUE;
    short i;

    if (nCount <= 0)
        return FALSE;
    Changed = FALSE;
    for (i = 0; i < nCount && bOk; i++)
        bOk = CarryOut(&Commands[i]);
    if (Changed && !SaveGroups())
        bOk = FALSE;
    return bOk;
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

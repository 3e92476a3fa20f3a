// The dialog "KS_DIR": it takes the install path and, on OK, has Program Manager delete the item
// "Kestra" from its Startup group. The conversation is one initiate broadcast, three execute
// commands posted at once, and a terminate after the first acknowledgement, which also ends the
// dialog; the two flags tell the initiate's answer from the first command's.
#include "x_kestra.h"

#define COMMAND_COUNT 3

static BOOL AwaitingInitiateAck = FALSE;
static BOOL AwaitingExecuteAck = FALSE;
// While the initiate is being broadcast every acknowledgement is a server's answer to it; only
// the first server answering is given the commands.
static BOOL Broadcasting = FALSE;
static HWND Server = 0;

// Program Manager carries them out in this order: show and activate the group, delete the item
// from the active group, minimize the group again.
static const char* const Commands[COMMAND_COUNT] = {
    "[ShowGroup(Startup,1)]",
    "[DeleteItem(Kestra)]",
    "[ShowGroup(Startup,6)]",
};
static const WORD CommandSizes[COMMAND_COUNT] = {24, 22, 24};
// The blocks posted with the commands, so that only they are ever freed as acknowledged.
static HGLOBAL CommandBlocks[COMMAND_COUNT];

static BOOL IsCommandBlock(HGLOBAL hCommand) {
    short n;

    for (n = 0; n < COMMAND_COUNT; n++)
        if (CommandBlocks[n] == hCommand) {
            CommandBlocks[n] = 0;
            return TRUE;
        }
    return FALSE;
}

static void BroadcastInitiate(HWND hDlg) {
    ATOM aApplication = GlobalAddAtom("PROGMAN");
    ATOM aTopic = GlobalAddAtom("PROGMAN");

    AwaitingInitiateAck = TRUE;
    Broadcasting = TRUE;
    SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, (WPARAM)hDlg, MAKELPARAM(aApplication, aTopic));
    Broadcasting = FALSE;
    GlobalDeleteAtom(aApplication);
    GlobalDeleteAtom(aTopic);
}

// Posts one command in a block of its own; the server frees it when it cannot acknowledge, the
// dialog when the acknowledgement comes back, and this program when the post itself fails.
static void PostCommand(HWND hDlg, HWND hServer, short nCommand) {
    HGLOBAL hCommand = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, CommandSizes[nCommand]);
    LPSTR lpCommand;

    if (!hCommand)
        return;
    lpCommand = (LPSTR)GlobalLock(hCommand);
    if (!lpCommand) {
        GlobalFree(hCommand);
        return;
    }
    lstrcpy(lpCommand, Commands[nCommand]);
    GlobalUnlock(hCommand);
    if (PostMessage(hServer, WM_DDE_EXECUTE, (WPARAM)hDlg, MAKELPARAM(0, hCommand)))
        CommandBlocks[nCommand] = hCommand;
    else
        GlobalFree(hCommand);
}

static void OnInitiateAck(HWND hDlg, HWND hServer, LPARAM lParam) {
    ATOM aApplication = LOWORD(lParam);
    ATOM aTopic = HIWORD(lParam);
    short n;

    AwaitingInitiateAck = FALSE;
    GlobalDeleteAtom(aApplication);
    GlobalDeleteAtom(aTopic);
    // Only string atoms (0xC000 and up) name an application; a server that named none is left.
    if (!(aApplication & 0x8000)) {
        PostMessage(hServer, WM_DDE_TERMINATE, (WPARAM)hDlg, 0);
        return;
    }
    AwaitingExecuteAck = TRUE;
    Server = hServer;
    for (n = 0; n < COMMAND_COUNT; n++)
        PostCommand(hDlg, hServer, n);
}

// A further server answering the same broadcast: its atoms are given back and its conversation
// ended at once, so that its answer is never taken for the first command's acknowledgement.
static void OnFurtherInitiateAck(HWND hDlg, HWND hServer, LPARAM lParam) {
    GlobalDeleteAtom(LOWORD(lParam));
    GlobalDeleteAtom(HIWORD(lParam));
    PostMessage(hServer, WM_DDE_TERMINATE, (WPARAM)hDlg, 0);
}

// The acknowledgements of the later commands that are already waiting when the first one ends
// the dialog would go with its window. Their blocks are done with, so they are freed here rather
// than left in the shared heap, which keeps them after this program ends.
static void FreeWaitingAcknowledgements(HWND hDlg) {
    MSG msg;

    while (PeekMessage(&msg, hDlg, WM_DDE_ACK, WM_DDE_ACK, PM_REMOVE | PM_NOYIELD)) {
        HGLOBAL hCommand = HIWORD(msg.lParam);
        if (hCommand && IsCommandBlock(hCommand))
            GlobalFree(hCommand);
    }
}

// The status word is not examined: a refused command (no such item) ends the dialog as well.
static void OnExecuteAck(HWND hDlg, HWND hServer, LPARAM lParam) {
    HGLOBAL hCommand = HIWORD(lParam);

    AwaitingExecuteAck = FALSE;
    if (hCommand && IsCommandBlock(hCommand))
        GlobalFree(hCommand);
    PostMessage(hServer, WM_DDE_TERMINATE, (WPARAM)hDlg, 0);
    EndDialog(hDlg, 1);
    FreeWaitingAcknowledgements(hDlg);
}

BOOL UninstallDialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        SetFocus(GetDlgItem(hDlg, IDC_PATH));
        return TRUE;

    case WM_COMMAND:
        switch (wParam) {
        case IDOK:
            GetDlgItemText(hDlg, IDC_PATH, InstallPath, INSTALL_PATH_SIZE);
            BroadcastInitiate(hDlg);
            return TRUE;
        case IDCANCEL:
            EndDialog(hDlg, 0);
            return TRUE;
        }
        return FALSE;

    case WM_DDE_ACK:
        if (AwaitingInitiateAck)
            OnInitiateAck(hDlg, (HWND)wParam, lParam);
        else if (Broadcasting)
            OnFurtherInitiateAck(hDlg, (HWND)wParam, lParam);
        else if (AwaitingExecuteAck && (HWND)wParam == Server)
            OnExecuteAck(hDlg, (HWND)wParam, lParam);
        return FALSE;
    }
    return FALSE;
}

// The dispatch of commands: the printer pop-ups' ranges first, then the fixed commands, each of
// which runs with the Windows directory current. Also the shell's own commands: the pop-ups at
// the screen's corner, the hotkey list and Help.
#include <direct.h>

#include "kestra.h"

// Takes a command number from the main window and passes it to the part of the program that
// carries it out. A command is first offered to the hold queue, then matched against the two
// printer pop-ups, then against the groups that other parts claim, and last against the fixed
// cases. The job depth and the queue are shared state: print jobs raise and lower the depth, and
// the queue empties when it returns to zero. Commands claimed by nobody go to DefWindowProc.
static LPCSTR HotkeyListPieces[] = {
    "      Kestra Hotkey Assignments",
    "\nA...Adjust screen -> printer",
    "\nB...Clipboard -> printer",
    "\nC...Client Area -> printer",
    "\nF...? to File",
    "\nH...Hotkey list",
    "\nI...Icon Main Menu",
    "\nK...? -> Klipboard",
    "\nL...Landscape",
    "\nP...Portrait",
    "\nR...Rectangle -> printer",
    "\nS...Screen -> print",
    "\nV...View Clipboard",
    "\nW...Window -> printer",
    "\nX...? -> Fax",
    "\nF1..Help",
};

#define HOTKEY_LIST_SIZE 1024
#define HELD_COMMANDS 16

WORD PrintJobDepth;
static WORD HeldCommands[HELD_COMMANDS];
static WORD HeldCount;

// A command that arrives while a job prints (the abort procedure dispatches the program's
// messages, hotkeys among them) waits for the job's end: a job started inside another would take
// over its abort dialog and procedure instances. The user's keystrokes are kept in their order.
void BeginPrintJob(void) {
    PrintJobDepth++;
}

void EndPrintJob(void) {
    WORD i;

    // An extra call at depth 0 must not decrement: the depth is unsigned and would wrap to 65535,
    // after which commands would be held on and on.
    if (PrintJobDepth)
        PrintJobDepth--;
    if (PrintJobDepth)
        return;
    // Posting only queues the commands, so HeldCommands cannot change under this loop. If the
    // first of three starts a new job, the other two are held again in the same order.
    for (i = 0; i < HeldCount; i++)
        PostMessage(MainWindow, WM_COMMAND, HeldCommands[i], 0);
    HeldCount = 0;
}

static BOOL HoldCommand(WORD wCommand) {
    if (!PrintJobDepth)
        return FALSE;
    // The seventeenth command of one job is dropped with a beep, but TRUE is still returned, so it
    // does not run inside the job.
    if (HeldCount < HELD_COMMANDS)
        HeldCommands[HeldCount++] = wCommand;
    else
        MessageBeep(0);
    return TRUE;
}

void EnterWindowsDirectory(void) {
    HLOCAL hDir = LocalAlloc(LHND, PATH_SIZE);
    LPSTR lpDir;

    if (!hDir)
        return;
    lpDir = (LPSTR)LocalLock(hDir);
    GetWindowsDirectory(lpDir, PATH_SIZE - 1);
    _chdir(lpDir);
    LocalUnlock(hDir);
    LocalFree(hDir);
}

// Besides answering, this overwrites the shared CurrentPrinterText with what ReadDefaultPrinter
// delivers.
BOOL DefaultPrinterGate(HWND hWnd) {
    if (ReadDefaultPrinter(CurrentPrinterText) != NO_PRINTER)
        return TRUE;
    MessageBox(hWnd, "This option requires a default printer.", "Kestra", MB_ICONSTOP);
    return FALSE;
}

static LRESULT PopupAtCorner(HWND hWnd, HMENU hMenu) {
    SetCursorPos(10, 10);
    // The choice is not returned here: it reaches hWnd as a WM_COMMAND of its own and comes back
    // through DispatchCommand.
    TrackPopupMenu(hMenu, 0, 10, 10, 0, hWnd, NULL);
    return 0;
}

static LRESULT ShowHotkeyList(HWND hWnd) {
    HLOCAL hText = LocalAlloc(LHND, HOTKEY_LIST_SIZE);
    LPSTR lpText;
    WORD i;

    if (!hText)
        return 0;
    lpText = (LPSTR)LocalLock(hText);
    // The first piece is copied to start the string and the others are appended without a bounds
    // check, so their total must stay below HOTKEY_LIST_SIZE.
    lstrcpy(lpText, HotkeyListPieces[0]);
    for (i = 1; i < sizeof(HotkeyListPieces) / sizeof(HotkeyListPieces[0]); i++)
        lstrcat(lpText, HotkeyListPieces[i]);
    MessageBox(hWnd, lpText, "Kestra", MB_OK);
    LocalUnlock(hText);
    LocalFree(hText);
    return 0;
}

static LRESULT ShowHelp(HWND hWnd) {
    WinHelp(hWnd, MakeProgramPath("kestra.hlp"), HELP_CONTENTS, 0);
    return 0;
}

LRESULT DispatchCommand(HWND hWnd, WPARAM wParam, LPARAM lParam) {
    WORD wCommand = wParam;
    // The counts are signed because GetMenuItemCount gives -1 on failure, which the tests for more
    // than zero below turn away.
    short nFaxes = GetMenuItemCount(IdentifyFaxPopup);
    short nDefaults = GetMenuItemCount(ChangeDefaultPopup);

    if (HoldCommand(wCommand))
        return 0;
    // The two printer pop-ups' ranges follow their last filling.
    if (nFaxes > 0 && wCommand >= IDM_IDENTIFYFAX && wCommand < IDM_IDENTIFYFAX + nFaxes)
        return IdentifyFaxDriver(hWnd, wCommand - IDM_IDENTIFYFAX);
    // With three printers listed, 1120 to 1122 become indexes 0 to 2, and 1123 is not taken here.
    if (nDefaults > 0 && wCommand >= IDM_CHANGEDEFAULT && wCommand < IDM_CHANGEDEFAULT + nDefaults)
        return ChangeDefaultPrinter(hWnd, wCommand - IDM_CHANGEDEFAULT);

    if (wCommand >= IDM_FIRSTCOMMAND && wCommand <= IDM_LASTCOMMAND)
        EnterWindowsDirectory();

    if (IsCaptureToPrinterCommand(wCommand))
        return CaptureToPrinter(hWnd, wCommand);
    if (IsClipboardFileCommand(wCommand))
        return ClipboardFileCommand(hWnd, wCommand);
    if (IsBitmapFileCommand(wCommand))
        return BitmapFileCommand(hWnd, wCommand);
    if (IsTextFileCommand(wCommand))
        return TextFileCommand(hWnd, wCommand);
    if (IsMetafileCommand(wCommand))
        return MetafileCommand(hWnd, wCommand);
    if (IsClipboardPrintCommand(wCommand))
        return ClipboardPrintCommand(hWnd, wCommand);

    switch (wCommand) {
    case IDM_FILEPOPUP:
        return PopupAtCorner(hWnd, FilePopup);
    case IDM_MAINPOPUP:
        return PopupAtCorner(hWnd, SystemMenu);
    case IDM_CLIPPOPUP:
        return PopupAtCorner(hWnd, ClipboardPopup);
    case IDM_FAXPOPUP:
        return PopupAtCorner(hWnd, FaxPopup);
    case IDM_HOTKEYLIST:
        return ShowHotkeyList(hWnd);
    case IDM_HELP:
        return ShowHelp(hWnd);
    case IDM_LANDSCAPE:
        return OrientationCommand(hWnd, ORIENT_LANDSCAPE);
    case IDM_PORTRAIT:
        return OrientationCommand(hWnd, ORIENT_PORTRAIT);
    case IDM_PRINTERSETUP:
        return PrinterSetup(hWnd);
    case IDM_ABOUT:
        return OpenAboutWindow(hWnd);
    case IDM_EJECTPAGE:
        return EjectPageCommand(hWnd);
    case IDM_PRINTERINFO:
        return PrinterInformation(hWnd);
    case IDM_REROUTE:
        return RerouteOutput(hWnd);
    case IDM_CONTROLPANEL:
        return OpenPrinterControlPanel(hWnd);
    }
    return DefWindowProc(hWnd, WM_COMMAND, wParam, lParam);
}

// The frame of Kestra's own print jobs: the modeless abort dialog "PRINTING", the abort
// procedure that keeps every window of the program served while the driver works, the flag that
// carries a cancel request to the page loops, the messages for the print status codes, and Eject
// Page, the smallest job of all.
#include "../shell/kestra.h"

WORD PrintAborted;
HWND AbortDialogWindow;

static FARPROC AbortProcInstance;
static FARPROC AbortDialogInstance;

static const struct {
    short nCode;
    LPCSTR lpszMessage;
} PrintErrorMessages[] = {
    {SP_ERROR, "Could not print"},
    {SP_APPABORT, "Application cancelled printing"},
    {SP_USERABORT, "User cancelled printing"},
    {SP_OUTOFDISK, "Insufficient disk space"},
    {SP_OUTOFMEMORY, "Insufficient memory"},
};

// Called by the driver and the spooler while pages go out: empties the program's queue, the
// abort dialog's keys going to the dialog, until the user has cancelled.
BOOL ABORTPROC(HDC hPrnDC, short nCode) {
    MSG msg;

    (void)hPrnDC;
    (void)nCode;
    while (!PrintAborted && PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
        if (!IsDialogMessage(AbortDialogWindow, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    return !PrintAborted;
}

// Any command of the dialog, the Cancel button, Enter or Escape, cancels the job.
BOOL AbortDialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)hDlg;
    (void)wParam;
    (void)lParam;
    if (message == WM_COMMAND) {
        PrintAborted = 1;
        return TRUE;
    }
    return FALSE;
}

// Codes with SP_NOTREPORTED cleared have been told already, or are no error.
void ReportPrintError(short nCode) {
    LPCSTR lpszMessage = "General error";
    WORD i;

    if (!(nCode & SP_NOTREPORTED))
        return;
    for (i = 0; i < sizeof(PrintErrorMessages) / sizeof(PrintErrorMessages[0]); i++)
        if (PrintErrorMessages[i].nCode == nCode)
            lpszMessage = PrintErrorMessages[i].lpszMessage;
    MessageBox(NULL, lpszMessage, NULL, MB_ICONEXCLAMATION);
}

HWND OpenAbortDialog(HWND hWnd, HDC hPrnDC, LPCSTR lpszTitle) {
    AbortProcInstance = MakeProcInstance((FARPROC)ABORTPROC, ProgramInstance);
    AbortDialogInstance = MakeProcInstance((FARPROC)AbortDialogProc, ProgramInstance);

    AbortDialogWindow =
        CreateDialog(ProgramInstance, "Printing", hWnd, (DLGPROCPTR)AbortDialogInstance);
    if (!AbortDialogWindow) {
        FreeProcInstance(AbortProcInstance);
        FreeProcInstance(AbortDialogInstance);
        AbortProcInstance = NULL;
        AbortDialogInstance = NULL;
        return NULL;
    }

    // The current printer's text is scratch space while a job runs.
    lstrcpyn(CurrentPrinterText, lpszTitle, PATH_SIZE);
    SetDlgItemText(AbortDialogWindow, 401, CurrentPrinterText);
    wsprintf(CurrentPrinterText, "on %s on %s", (LPSTR)PrintDeviceName, (LPSTR)PrintPortName);
    SetDlgItemText(AbortDialogWindow, 402, CurrentPrinterText);
    ShowWindow(AbortDialogWindow, SW_SHOWNORMAL);

    Escape(hPrnDC, SETABORTPROC, 0, (LPCSTR)AbortProcInstance, NULL);
    // While the job runs the user can reach only the abort dialog.
    EnableWindow(hWnd, FALSE);
    BeginPrintJob();
    return AbortDialogWindow;
}

void ClosePrintJob(HWND hWnd, HDC hPrnDC) {
    if (AbortDialogWindow) {
        EnableWindow(hWnd, TRUE);
        DestroyWindow(AbortDialogWindow);
        AbortDialogWindow = NULL;
        EndPrintJob();
    }
    if (AbortProcInstance)
        FreeProcInstance(AbortProcInstance);
    if (AbortDialogInstance)
        FreeProcInstance(AbortDialogInstance);
    AbortProcInstance = NULL;
    AbortDialogInstance = NULL;
    if (hPrnDC)
        DeleteDC(hPrnDC);
}

// One empty page makes a page printer give up the sheet it holds.
LRESULT EjectPage(void) {
    DOCINFO di;
    HDC hPrnDC = CreateDefaultPrinterDC();

    if (!hPrnDC)
        return 0;
    di.cbSize = 10;
    di.lpszDocName = "Kestra Print";
    di.lpszOutput = NULL;
    StartDoc(hPrnDC, &di);
    StartPage(hPrnDC);
    EndPage(hPrnDC);
    EndDoc(hPrnDC);
    DeleteDC(hPrnDC);
    return 0;
}

LRESULT EjectPageCommand(HWND hWnd) {
    if (!DefaultPrinterGate(hWnd))
        return DefWindowProc(hWnd, WM_COMMAND, IDM_EJECTPAGE, 0);
    return EjectPage();
}

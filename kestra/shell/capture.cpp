// Captures to the printer: the screen, the active window, its client area or a dragged rectangle,
// printed by the library on the default printer. The icon hides while the picture is taken and
// comes back two seconds after the job was handed on.
#include "kestra.h"

HWND CaptureTargetWindow;

typedef struct tagCAPTURECOMMAND {
    WORD wCommand;
    WORD wPrintOption;
    BOOL fWaitCursor;
    LPSTR lpszJobName;
} CAPTURECOMMAND;

static const CAPTURECOMMAND CaptureCommands[] = {
    {IDM_ADJSCREEN, PW_BESTFIT, TRUE, (LPSTR) "Kestra (Fit) Screen"},
    {IDM_SCREENPRINT, PW_DISPLAYSIZE, TRUE, (LPSTR) "Kestra Screen"},
    {IDM_WINDOWPRINT, PW_BESTFIT, TRUE, (LPSTR) "Kestra Window"},
    {IDM_CLIENTPRINT, PW_BESTFIT, FALSE, (LPSTR) "Kestra Client"},
    {IDM_RECTPRINT, PW_DISPLAYSIZE, TRUE, (LPSTR) "Kestra Rectangle"},
    {IDM_ADJRECTPRINT, PW_BESTFIT, TRUE, (LPSTR) "Kestra Rectangle"},
};

static const CAPTURECOMMAND* FindCaptureCommand(WORD wCommand) {
    WORD i;

    for (i = 0; i < sizeof(CaptureCommands) / sizeof(CaptureCommands[0]); i++)
        if (CaptureCommands[i].wCommand == wCommand)
            return &CaptureCommands[i];
    return NULL;
}

BOOL IsCaptureToPrinterCommand(WORD wCommand) {
    return FindCaptureCommand(wCommand) != NULL;
}

// Takes the main window off the screen, fixes the window to capture (the one active now) and
// lets every other window repaint where the icon was.
LRESULT HideForCapture(HWND hWnd) {
    MSG msg;

    ShowWindow(hWnd, SW_HIDE);
    CaptureTargetWindow = GetActiveWindow();
    SetWindowPos(CaptureTargetWindow, HWND_TOP, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED);
    UpdateWindow(CaptureTargetWindow);
    while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 0;
}

HBITMAP CaptureRectangleBitmap(void) {
    RECT rect;

    SelectScreenRectangle(&rect);
    return _COPYSCREENTOBITMAP(&rect);
}

static void ScreenRectangle(LPRECT lpRect) {
    HDC hDC = CreateDC("DISPLAY", NULL, NULL, NULL);

    SetRect(lpRect, 0, 0, GetDeviceCaps(hDC, HORZRES), GetDeviceCaps(hDC, VERTRES));
    DeleteDC(hDC);
}

static void PrintRectangle(const CAPTURECOMMAND* lpCapture) {
    HBITMAP hBitmap;
    HPALETTE hPal;
    HANDLE hDIB;

    hBitmap = CaptureRectangleBitmap();
    hPal = _GETSYSTEMPALETTE();
    hDIB = _BITMAPTODIB(hBitmap, hPal);
    DeleteObject(hPal);
    DeleteObject(hBitmap);
    _PRINTDIB(hDIB, lpCapture->wPrintOption, 1, 1, lpCapture->lpszJobName);
    _DESTROYDIB(hDIB);
}

LRESULT CaptureToPrinter(HWND hWnd, WORD wCommand) {
    const CAPTURECOMMAND* lpCapture = FindCaptureCommand(wCommand);
    RECT rect;

    if (!DefaultPrinterGate(hWnd))
        return DefWindowProc(hWnd, WM_COMMAND, wCommand, 0);
    if (lpCapture->fWaitCursor)
        SavedCursor = SetCursor(WaitCursor);
    HideForCapture(hWnd);

    BeginPrintJob();
    switch (wCommand) {
    case IDM_ADJSCREEN:
    case IDM_SCREENPRINT:
        ScreenRectangle(&rect);
        _PRINTSCREEN(&rect, lpCapture->wPrintOption, 1, 1, lpCapture->lpszJobName);
        break;
    case IDM_WINDOWPRINT:
        _PRINTWINDOW(CaptureTargetWindow, PW_WINDOW, lpCapture->wPrintOption, 1, 1,
                     lpCapture->lpszJobName);
        break;
    case IDM_CLIENTPRINT:
        _PRINTWINDOW(CaptureTargetWindow, PW_CLIENT, lpCapture->wPrintOption, 1, 1,
                     lpCapture->lpszJobName);
        break;
    default:
        PrintRectangle(lpCapture);
        break;
    }
    EndPrintJob();

    SetTimer(hWnd, RESTORE_TIMER_ID, RESTORE_TIMER_MS, NULL);
    if (lpCapture->fWaitCursor)
        SetCursor(SavedCursor);
    return 0;
}

// The main window: a minimized window that paints its own icon, refuses to open, follows the
// system profile, forwards its system-menu commands and brings itself back after a capture.
#include "kestra.h"

HICON CurrentIcon;
HCURSOR WaitCursor;
HCURSOR SavedCursor;
WORD FaxActive;
char SavedPrinterText[PATH_SIZE];
WORD RerouteToFile;

// The caption under the icon: the default printer in its title form, or "No Printer".
void SetPrinterTitle(HWND hWnd) {
    if (ReadDefaultPrinter(CurrentPrinterText) == NO_PRINTER)
        lstrcpy(CurrentPrinterText, "No Printer");
    else
        MakeTitleForm(CurrentPrinterText);
    SetWindowText(hWnd, CurrentPrinterText);
}

static BOOL IsForwardedCommand(WPARAM wParam) {
    WORD wDefaults = (WORD)GetMenuItemCount(ChangeDefaultPopup);
    WORD wFaxes = (WORD)GetMenuItemCount(IdentifyFaxPopup);

    if (wParam >= IDM_CHANGEDEFAULT && wParam < IDM_CHANGEDEFAULT + wDefaults)
        return TRUE;
    if (wParam >= IDM_IDENTIFYFAX && wParam < IDM_IDENTIFYFAX + wFaxes)
        return TRUE;
    return wParam >= IDM_FIRSTCOMMAND && wParam <= IDM_LASTCOMMAND;
}

LRESULT WNDPROC(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    PAINTSTRUCT ps;
    HDC hDC;

    switch (message) {
    case WM_CREATE:
        WaitCursor = LoadCursor(NULL, IDC_WAIT);
        FaxActive = 0;
        RegisterHotkeys(hWnd);
        BuildCommandMenu(hWnd);
        SetPrinterTitle(hWnd);
        break;

    case WM_DESTROY:
        ReleaseHotkeys();
        DestroyPopupMenus();
        PostQuitMessage(0);
        return 0;

    case WM_PAINT:
        hDC = BeginPaint(hWnd, &ps);
        DefWindowProc(hWnd, WM_ICONERASEBKGND, (WPARAM)hDC, 0);
        DrawIcon(hDC, 0, 0, CurrentIcon);
        EndPaint(hWnd, &ps);
        break;

    case WM_QUERYOPEN:
        PrinterOrientation(ORIENT_TOGGLE);
        SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
        return 0;

    case WM_ERASEBKGND:
        if (IsIconic(hWnd))
            return 1;
        break;

    case WM_WININICHANGE:
        SetPrinterTitle(hWnd);
        break;

    case WM_DEVMODECHANGE:
        ShowOrientationIcon(hWnd);
        break;

    case WM_QUERYDRAGICON:
        return (LRESULT)CurrentIcon;

    case WM_KEYDOWN:
        // A hotkey message carries the command; a real keystroke's key code is below 256.
        if (wParam >= IDM_FIRSTHOTKEY && wParam <= IDM_LASTHOTKEY)
            SendMessage(hWnd, WM_COMMAND, wParam, 0);
        break;

    case WM_COMMAND:
        return DispatchCommand(hWnd, wParam, lParam);

    case WM_SYSCOMMAND:
        if (IsForwardedCommand(wParam)) {
            SendMessage(hWnd, WM_COMMAND, wParam, 0);
            return 0;
        }
        break;

    case WM_TIMER:
        KillTimer(hWnd, RESTORE_TIMER_ID);
        ShowWindow(hWnd, SW_SHOWMINNOACTIVE);
        if (FaxActive) {
            SetDefaultPrinter(SavedPrinterText);
            FaxActive = 0;
        }
        return 0;

    case WM_INITMENUPOPUP:
        PrepareMenuPopup((HMENU)wParam);
        break;
    }
    return DefWindowProc(hWnd, message, wParam, lParam);
}

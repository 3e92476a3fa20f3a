// The commands that choose where Kestra's output goes. Kestra always prints on the system's
// default printer, so each choice rewrites the default printer: another installed printer and
// port, the default printer's port switched to FILE: and back, or, for one fax command, the
// printer the user once identified as the fax driver.
#include <string.h>

#include "../shell/kestra.h"

#define ENTRY_SIZE 64
#define ON_TEXT " on "

// The caption under the icon follows the new default printer at once; the broadcasts that
// SetDefaultPrinter posted set it again from the profile when they come back.
static void ShowNewDefault(HWND hWnd, LPSTR lpszText) {
    MakeTitleForm(lpszText);
    SetWindowText(hWnd, lpszText);
    InvalidateRect(hWnd, NULL, FALSE);
}

LRESULT ChangeDefaultPrinter(HWND hWnd, WORD wIndex) {
    char szEntry[ENTRY_SIZE];

    szEntry[0] = '\0';
    GetMenuString(ChangeDefaultPopup, wIndex, szEntry, ENTRY_SIZE, MF_BYPOSITION);
    // An entry cut by the menu's capacity may have lost its port; the profile is then left as
    // it is, and so is the caption.
    if (SetDefaultPrinter(szEntry) == 0)
        ShowNewDefault(hWnd, szEntry);
    return 0;
}

LRESULT IdentifyFaxDriver(HWND hWnd, WORD wIndex) {
    char szEntry[ENTRY_SIZE];

    (void)hWnd;
    szEntry[0] = '\0';
    GetMenuString(IdentifyFaxPopup, wIndex, szEntry, ENTRY_SIZE, MF_BYPOSITION);
    WritePrivateProfileString("kestra", "fax", szEntry, ConfigFilePath);
    return 0;
}

WORD SelectFaxDriver(HWND hWnd) {
    char szFax[ENTRY_SIZE];

    // While an earlier fax command waits for its restore, the default printer is the fax driver:
    // the printer to go back to is still the one saved then.
    if (!FaxActive)
        ReadDefaultPrinter(SavedPrinterText);
    GetPrivateProfileString("kestra", "fax", "", szFax, ENTRY_SIZE, ConfigFilePath);
    // A recorded text that names no installed printer and port cannot be made the default: the fax
    // would go to the ordinary printer instead, so it counts as no fax driver at all.
    if (szFax[0] == '\0' || SetDefaultPrinter(szFax) != 0) {
        MessageBox(hWnd, "You must identify the fax driver first (on control menu).", "Kestra",
                   MB_ICONINFORMATION);
        return 1;
    }
    FaxActive = 1;
    return 0;
}

LRESULT RerouteOutput(HWND hWnd) {
    LPSTR lpOn;
    LPCSTR lpszPort;

    if (!DefaultPrinterGate(hWnd))
        return DefWindowProc(hWnd, WM_COMMAND, IDM_REROUTE, 0);

    lpOn = FindPortSeparator(CurrentPrinterText);
    lpszPort = RerouteToFile ? "FILE:" : ConfiguredPort;
    // A printer without an installed port has nowhere to go back to: it stays as it is rather
    // than get a device value without a port.
    if (!lpOn || lpszPort[0] == '\0')
        return 0;
    lpOn += lstrlen(ON_TEXT);
    lstrcpyn(lpOn, lpszPort, (short)(PATH_SIZE - (lpOn - CurrentPrinterText)));

    if (SetDefaultPrinter(CurrentPrinterText) == 0)
        ShowNewDefault(hWnd, CurrentPrinterText);
    return 0;
}

LRESULT OpenPrinterControlPanel(HWND hWnd) {
    (void)hWnd;
    WinExec("control printers", SW_SHOWNORMAL);
    return 0;
}

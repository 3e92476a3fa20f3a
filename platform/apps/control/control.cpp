// The Control Panel: its Printers dialog lists the installed printers of WIN.INI's [devices],
// sets the default printer ([windows] device=), connects a printer to a port, adds and removes
// printers, and tells every window what changed (WM_WININICHANGE with "windows" or "devices").
// Its lower part lists the printers of the host's print server and connects the port in the
// Port field to one of them, so that the jobs printed on that port go on to the host printer.
//
//   CONTROL.EXE            the Control Panel's window; Settings > Printers... opens the dialog
//   CONTROL.EXE PRINTERS   the Printers dialog at once, ending with it
#include <string.h>

#include <windows.h>
#include <w16/api_hostprint.h>
#include <w16/module.h>

#include "control_ids.h"

#define IDM_PRINTERS 100
#define IDM_EXIT 101

#define PROFILE_SIZE 4096
#define ENTRY_SIZE 160
#define NAME_SIZE 64
#define HOSTS_SIZE 4096

// What the print server's destinations are called in a connection: "cups:Office".
static const char szHostPrefix[] = "cups:";

static HINSTANCE Instance;
static const char szCaption[] = "Printers";

static void Broadcast(LPCSTR lpszSection) {
    SendMessage(HWND_BROADCAST, WM_WININICHANGE, 0, (LPARAM)lpszSection);
}

static void Complain(HWND hDlg, LPCSTR lpszFormat, LPCSTR lpszWhat) {
    char szText[256];

    wsprintf(szText, lpszFormat, lpszWhat);
    MessageBox(hDlg, szText, szCaption, MB_OK | MB_ICONEXCLAMATION);
}

// The driver of an installed printer and its ports, as [devices] lists them ("DRIVER,P1,P2").
static BOOL ReadDevice(LPCSTR lpszName, LPSTR lpszDriver, LPSTR lpszPorts) {
    char szEntry[ENTRY_SIZE];
    LPSTR lpComma;

    if (!GetProfileString("devices", lpszName, "", szEntry, sizeof(szEntry)))
        return FALSE;
    lpComma = strchr(szEntry, ',');
    if (lpComma)
        *lpComma++ = '\0';
    lstrcpyn(lpszDriver, szEntry, NAME_SIZE);
    lstrcpyn(lpszPorts, lpComma ? lpComma : "", ENTRY_SIZE);
    return lpszDriver[0] != '\0';
}

// The first port of a list of ports.
static void FirstPort(LPCSTR lpszPorts, LPSTR lpszPort) {
    short i;

    for (i = 0; lpszPorts[i] && lpszPorts[i] != ',' && i < NAME_SIZE - 1; i++)
        lpszPort[i] = lpszPorts[i];
    lpszPort[i] = '\0';
}

// Rewrites a printer's [devices] and [PrinterPorts] entries with its ports in order.
static void WriteDevice(LPCSTR lpszName, LPCSTR lpszDriver, LPCSTR lpszPorts) {
    char szEntry[ENTRY_SIZE * 2];
    char szPort[NAME_SIZE];
    LPCSTR lp = lpszPorts;
    short n;

    wsprintf(szEntry, "%s,%s", lpszDriver, lpszPorts);
    WriteProfileString("devices", lpszName, szEntry);
    lstrcpy(szEntry, lpszDriver);
    while (*lp) {
        FirstPort(lp, szPort);
        n = lstrlen(szEntry);
        wsprintf(szEntry + n, ",%s,15,45", (LPSTR)szPort);
        lp += lstrlen(szPort);
        if (*lp == ',')
            lp++;
    }
    WriteProfileString("PrinterPorts", lpszName, szEntry);
}

// The name part of the default printer ("Office Laser" of "Office Laser,OFFLASER,LPT1:").
static void DefaultName(LPSTR lpszName, LPSTR lpszPort) {
    char szDevice[ENTRY_SIZE];
    LPSTR lpComma, lpLast;

    GetProfileString("windows", "device", "", szDevice, sizeof(szDevice));
    lpComma = strchr(szDevice, ',');
    lpLast = strrchr(szDevice, ',');
    lstrcpyn(lpszPort, lpLast && lpLast != lpComma ? lpLast + 1 : "", NAME_SIZE);
    if (lpComma)
        *lpComma = '\0';
    lstrcpyn(lpszName, szDevice, NAME_SIZE);
}

static void MakeDefault(LPCSTR lpszName, LPCSTR lpszDriver, LPCSTR lpszPort) {
    char szDevice[ENTRY_SIZE];

    if (lpszName) {
        wsprintf(szDevice, "%s,%s,%s", lpszName, lpszDriver, lpszPort);
        WriteProfileString("windows", "device", szDevice);
    } else {
        WriteProfileString("windows", "device", NULL);
    }
    Broadcast("windows");
}

// Fills the list with "NAME on PORT" for every installed printer and shows the default.
static void FillPrinters(HWND hDlg, short nSelect) {
    static char szNames[PROFILE_SIZE];
    char szDriver[NAME_SIZE], szPorts[ENTRY_SIZE], szPort[NAME_SIZE];
    char szItem[ENTRY_SIZE], szDefault[NAME_SIZE], szDefaultPort[NAME_SIZE];
    LPSTR lp;
    short n = 0;

    SendDlgItemMessage(hDlg, IDC_PRINTERS, LB_RESETCONTENT, 0, 0);
    GetProfileString("devices", NULL, "", szNames, sizeof(szNames));
    for (lp = szNames; *lp; lp += lstrlen(lp) + 1) {
        if (!ReadDevice(lp, szDriver, szPorts))
            continue;
        FirstPort(szPorts, szPort);
        wsprintf(szItem, "%s on %s", lp, (LPSTR)szPort);
        SendDlgItemMessage(hDlg, IDC_PRINTERS, LB_ADDSTRING, 0, (LPARAM)(LPSTR)szItem);
        n++;
    }
    if (n)
        SendDlgItemMessage(hDlg, IDC_PRINTERS, LB_SETCURSEL, nSelect < n ? nSelect : n - 1, 0);
    DefaultName(szDefault, szDefaultPort);
    if (szDefault[0])
        wsprintf(szItem, "%s on %s", (LPSTR)szDefault, (LPSTR)szDefaultPort);
    else
        lstrcpy(szItem, "(none)");
    SetDlgItemText(hDlg, IDC_DEFAULT, szItem);
}

// The printer chosen in the list: its name, or FALSE when none is chosen.
static BOOL ChosenPrinter(HWND hDlg, LPSTR lpszName, short* lpnIndex) {
    char szItem[ENTRY_SIZE];
    LPSTR lpOn, lp;
    short nIndex = (short)SendDlgItemMessage(hDlg, IDC_PRINTERS, LB_GETCURSEL, 0, 0);

    if (nIndex < 0)
        return FALSE;
    SendDlgItemMessage(hDlg, IDC_PRINTERS, LB_GETTEXT, nIndex, (LPARAM)(LPSTR)szItem);
    // The port follows the last " on ": a name may hold " on " itself.
    lpOn = NULL;
    for (lp = szItem; (lp = strstr(lp, " on ")) != NULL; lp++)
        lpOn = lp;
    if (lpOn)
        *lpOn = '\0';
    lstrcpyn(lpszName, szItem, NAME_SIZE);
    *lpnIndex = nIndex;
    return TRUE;
}

// The same for a command that needs a printer: without one, the user is told to choose it.
static BOOL SelectedPrinter(HWND hDlg, LPSTR lpszName, short* lpnIndex) {
    if (ChosenPrinter(hDlg, lpszName, lpnIndex))
        return TRUE;
    MessageBox(hDlg, "Choose a printer in the list first.", szCaption, MB_OK | MB_ICONINFORMATION);
    return FALSE;
}

// A port named in [ports]; its value (often empty) does not matter.
static BOOL IsPort(LPCSTR lpszPort) {
    char szValue[8];

    if (!lpszPort[0])
        return FALSE;
    GetProfileString("ports", lpszPort, "\x01", szValue, sizeof(szValue));
    return szValue[0] != '\x01';
}

// The name a connection gives its destination: "Office" of "cups:Office".
static LPCSTR HostName(LPCSTR lpszConnection) {
    short n = (short)(sizeof(szHostPrefix) - 1);

    return strncmp(lpszConnection, szHostPrefix, n) == 0 ? lpszConnection + n : lpszConnection;
}

// Lists the print server's destinations by name; a server that cannot be asked, or lists none,
// leaves the list empty and says so above it.
static void FillHostPrinters(HWND hDlg) {
    static char szHosts[HOSTS_SIZE];
    WORD wCount = GetHostPrinters(szHosts, sizeof(szHosts));
    LPCSTR lp;

    SendDlgItemMessage(hDlg, IDC_HOSTPRINTERS, LB_RESETCONTENT, 0, 0);
    for (lp = szHosts; wCount && *lp; lp += lstrlen(lp) + 1)
        SendDlgItemMessage(hDlg, IDC_HOSTPRINTERS, LB_ADDSTRING, 0, (LPARAM)HostName(lp));
    SetDlgItemText(hDlg, IDC_HOSTLABEL,
                   wCount ? "&Host Printers:" : "&Host Printers: none can be reached");
}

// Says under the host printers where the port in the Port field prints, and chooses its host
// printer in the list.
static void ShowConnection(HWND hDlg) {
    char szPort[NAME_SIZE], szConnection[HP_CONNECTIONSIZE], szText[HP_CONNECTIONSIZE + 64];

    GetDlgItemText(hDlg, IDC_PORT, szPort, sizeof(szPort));
    AnsiUpper(szPort);
    szText[0] = '\0';
    szConnection[0] = '\0';
    if (IsPort(szPort)) {
        if (GetPortConnection(szPort, szConnection, sizeof(szConnection)))
            wsprintf(szText, "%s prints to the host printer %s.", (LPSTR)szPort,
                     (LPSTR)HostName(szConnection));
        else
            wsprintf(szText, "%s prints to no host printer.", (LPSTR)szPort);
    }
    SetDlgItemText(hDlg, IDC_CONNECTION, szText);
    SendDlgItemMessage(hDlg, IDC_HOSTPRINTERS, LB_SETCURSEL,
                       szConnection[0]
                           ? (WPARAM)SendDlgItemMessage(hDlg, IDC_HOSTPRINTERS, LB_FINDSTRINGEXACT,
                                                        (WPARAM)-1, (LPARAM)HostName(szConnection))
                           : (WPARAM)-1,
                       0);
}

// The port in the Port field, when it is one that can print to a host printer.
static BOOL HostPort(HWND hDlg, LPSTR lpszPort) {
    GetDlgItemText(hDlg, IDC_PORT, lpszPort, NAME_SIZE);
    AnsiUpper(lpszPort);
    if (!IsPort(lpszPort)) {
        Complain(hDlg, "%s is not a port of this computer.", lpszPort[0] ? lpszPort : "(empty)");
        return FALSE;
    }
    return TRUE;
}

// Connects the port in the Port field to the host printer chosen in the list (or, with
// bConnect FALSE, to none): its jobs go on to that printer from now on.
static void ConnectHostCommand(HWND hDlg, BOOL bConnect) {
    char szPort[NAME_SIZE], szHost[HP_CONNECTIONSIZE], szConnection[HP_CONNECTIONSIZE];
    short nIndex = (short)SendDlgItemMessage(hDlg, IDC_HOSTPRINTERS, LB_GETCURSEL, 0, 0);

    if (!HostPort(hDlg, szPort))
        return;
    szConnection[0] = '\0';
    if (bConnect) {
        if (nIndex < 0) {
            MessageBox(hDlg, "Choose a host printer in the list first.", szCaption,
                       MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        SendDlgItemMessage(hDlg, IDC_HOSTPRINTERS, LB_GETTEXT, nIndex, (LPARAM)(LPSTR)szHost);
        wsprintf(szConnection, "%s%s", (LPSTR)szHostPrefix, (LPSTR)szHost);
    }
    if (!SetPortConnection(szPort, szConnection)) {
        Complain(hDlg, "%s cannot print to a host printer: only LPT and COM ports can.", szPort);
        return;
    }
    // The printers on that port now print elsewhere: their drivers describe the host printer.
    Broadcast("devices");
    ShowConnection(hDlg);
}

// A chosen printer's first port goes into the Port field, for Connect and the host printers.
static void PrinterChosen(HWND hDlg) {
    char szName[NAME_SIZE], szDriver[NAME_SIZE], szPorts[ENTRY_SIZE], szPort[NAME_SIZE];
    short nIndex;

    if (!ChosenPrinter(hDlg, szName, &nIndex) || !ReadDevice(szName, szDriver, szPorts))
        return;
    FirstPort(szPorts, szPort);
    SetDlgItemText(hDlg, IDC_PORT, szPort);
}

static void SetDefaultPrinterCommand(HWND hDlg) {
    char szName[NAME_SIZE], szDriver[NAME_SIZE], szPorts[ENTRY_SIZE], szPort[NAME_SIZE];
    short nIndex;

    if (!SelectedPrinter(hDlg, szName, &nIndex) || !ReadDevice(szName, szDriver, szPorts))
        return;
    FirstPort(szPorts, szPort);
    MakeDefault(szName, szDriver, szPort);
    FillPrinters(hDlg, nIndex);
}

// Connects the chosen printer to the port in the Port field: that port becomes its first.
static void ConnectCommand(HWND hDlg) {
    char szName[NAME_SIZE], szDriver[NAME_SIZE], szPorts[ENTRY_SIZE], szPort[NAME_SIZE];
    char szNewPorts[ENTRY_SIZE], szOther[NAME_SIZE], szDefault[NAME_SIZE], szDefaultPort[NAME_SIZE];
    LPCSTR lp;
    short nIndex;

    if (!SelectedPrinter(hDlg, szName, &nIndex) || !ReadDevice(szName, szDriver, szPorts))
        return;
    GetDlgItemText(hDlg, IDC_PORT, szPort, sizeof(szPort));
    AnsiUpper(szPort);
    if (!IsPort(szPort)) {
        Complain(hDlg, "%s is not a port of this computer.", szPort[0] ? szPort : "(empty)");
        return;
    }
    lstrcpy(szNewPorts, szPort);
    for (lp = szPorts; *lp;) {
        FirstPort(lp, szOther);
        if (szOther[0] && lstrcmpi(szOther, szPort) != 0 &&
            lstrlen(szNewPorts) + lstrlen(szOther) + 2 < (short)sizeof(szNewPorts)) {
            lstrcat(szNewPorts, ",");
            lstrcat(szNewPorts, szOther);
        }
        lp += lstrlen(szOther);
        if (*lp == ',')
            lp++;
    }
    WriteDevice(szName, szDriver, szNewPorts);
    Broadcast("devices");
    DefaultName(szDefault, szDefaultPort);
    if (lstrcmpi(szDefault, szName) == 0)
        MakeDefault(szName, szDriver, szPort);
    FillPrinters(hDlg, nIndex);
}

// Installs a printer from the Name, Driver and Port fields; the driver must be in the System
// directory. The first printer installed becomes the default.
static void AddCommand(HWND hDlg) {
    char szName[NAME_SIZE], szDriver[NAME_SIZE], szPort[NAME_SIZE], szPorts[ENTRY_SIZE];
    char szPath[144], szDefault[NAME_SIZE], szDefaultPort[NAME_SIZE], szOldDriver[NAME_SIZE];
    OFSTRUCT of;
    LPSTR lp;

    GetDlgItemText(hDlg, IDC_NAME, szName, sizeof(szName));
    GetDlgItemText(hDlg, IDC_DRIVER, szDriver, sizeof(szDriver));
    GetDlgItemText(hDlg, IDC_PORT, szPort, sizeof(szPort));
    AnsiUpper(szDriver);
    AnsiUpper(szPort);
    if ((lp = strchr(szDriver, '.')) != NULL)
        *lp = '\0';
    if (!szName[0] || strchr(szName, ',') || strchr(szName, '=') || strchr(szName, '[')) {
        MessageBox(hDlg, "Type the printer's name (without commas) in the Name field.", szCaption,
                   MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (ReadDevice(szName, szOldDriver, szPorts)) {
        Complain(hDlg, "A printer named %s is installed already.", szName);
        return;
    }
    GetSystemDirectory(szPath, sizeof(szPath) - 16);
    lstrcat(szPath, "\\");
    lstrcat(szPath, szDriver);
    lstrcat(szPath, ".DRV");
    if (!szDriver[0] || OpenFile(szPath, &of, OF_EXIST) == HFILE_ERROR) {
        Complain(hDlg, "The printer driver %s is not installed.",
                 szDriver[0] ? szDriver : "(empty)");
        return;
    }
    if (!szPort[0])
        lstrcpy(szPort, "LPT1:");
    if (!IsPort(szPort)) {
        Complain(hDlg, "%s is not a port of this computer.", szPort);
        return;
    }
    WriteDevice(szName, szDriver, szPort);
    Broadcast("devices");
    DefaultName(szDefault, szDefaultPort);
    if (!szDefault[0])
        MakeDefault(szName, szDriver, szPort);
    FillPrinters(hDlg, (short)SendDlgItemMessage(hDlg, IDC_PRINTERS, LB_GETCOUNT, 0, 0));
}

// Removes the chosen printer; when it was the default, the first printer left takes its place.
static void RemoveCommand(HWND hDlg) {
    static char szNames[PROFILE_SIZE];
    char szName[NAME_SIZE], szDriver[NAME_SIZE], szPorts[ENTRY_SIZE], szPort[NAME_SIZE];
    char szDefault[NAME_SIZE], szDefaultPort[NAME_SIZE];
    short nIndex;

    if (!SelectedPrinter(hDlg, szName, &nIndex))
        return;
    WriteProfileString("devices", szName, NULL);
    WriteProfileString("PrinterPorts", szName, NULL);
    Broadcast("devices");
    DefaultName(szDefault, szDefaultPort);
    if (lstrcmpi(szDefault, szName) == 0) {
        GetProfileString("devices", NULL, "", szNames, sizeof(szNames));
        if (szNames[0] && ReadDevice(szNames, szDriver, szPorts)) {
            FirstPort(szPorts, szPort);
            MakeDefault(szNames, szDriver, szPort);
        } else {
            MakeDefault(NULL, NULL, NULL);
        }
    }
    FillPrinters(hDlg, nIndex);
}

static BOOL CALLBACK PrintersDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        FillPrinters(hDlg, 0);
        FillHostPrinters(hDlg);
        PrinterChosen(hDlg);
        ShowConnection(hDlg);
        return TRUE;
    case WM_COMMAND:
        if (wParam == IDC_PORT && HIWORD(lParam) == EN_CHANGE) {
            ShowConnection(hDlg);
            return TRUE;
        }
        if (wParam == IDC_PRINTERS && HIWORD(lParam) == LBN_SELCHANGE) {
            PrinterChosen(hDlg);
            return TRUE;
        }
        switch (wParam) {
        case IDOK:
        case IDCANCEL:
            EndDialog(hDlg, IDOK);
            return TRUE;
        case IDC_SETDEFAULT:
            SetDefaultPrinterCommand(hDlg);
            return TRUE;
        case IDC_CONNECT:
            ConnectCommand(hDlg);
            return TRUE;
        case IDC_ADD:
            AddCommand(hDlg);
            return TRUE;
        case IDC_REMOVE:
            RemoveCommand(hDlg);
            return TRUE;
        case IDC_CONNECTHOST:
        case IDC_DISCONNECTHOST:
            ConnectHostCommand(hDlg, wParam == IDC_CONNECTHOST);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

static void PrintersDialog(HWND hOwner) {
    DialogBox(Instance, "PRINTERS", hOwner, PrintersDlgProc);
}

static LRESULT CALLBACK ControlProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        switch (wParam) {
        case IDM_PRINTERS:
            PrintersDialog(hWnd);
            return 0;
        case IDM_EXIT:
            DestroyWindow(hWnd);
            return 0;
        }
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, message, wParam, lParam);
}

static HMENU MakeMenu(void) {
    HMENU hMenu = CreateMenu();
    HMENU hSettings = CreatePopupMenu();

    AppendMenu(hSettings, MF_STRING, IDM_PRINTERS, "&Printers...");
    AppendMenu(hSettings, MF_SEPARATOR, 0, NULL);
    AppendMenu(hSettings, MF_STRING, IDM_EXIT, "E&xit");
    AppendMenu(hMenu, MF_POPUP, hSettings, "&Settings");
    return hMenu;
}

static short ControlMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine,
                         short nCmdShow) {
    WNDCLASS wc;
    MSG msg;
    HWND hWnd;

    Instance = hInstance;
    while (*lpCmdLine == ' ')
        lpCmdLine++;
    if (lstrcmpi(lpCmdLine, "printers") == 0) {
        PrintersDialog(NULL);
        return 0;
    }
    if (!hPrevInstance) {
        wc.style = 0;
        wc.lpfnWndProc = ControlProc;
        wc.cbClsExtra = 0;
        wc.cbWndExtra = 0;
        wc.hInstance = hInstance;
        wc.hIcon = LoadIcon(hInstance, "CONTROL");
        wc.hCursor = LoadCursor(NULL, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszMenuName = NULL;
        wc.lpszClassName = "Control Panel";
        RegisterClass(&wc);
    }
    hWnd = CreateWindow("Control Panel", "Control Panel", WS_OVERLAPPEDWINDOW, 100, 60, 300, 160,
                        NULL, MakeMenu(), hInstance, NULL);
    ShowWindow(hWnd, nCmdShow);
    UpdateWindow(hWnd);
    while (GetMessage(&msg, NULL, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return (short)msg.wParam;
}

W16_MODULE_DEFINITION(.kind = W16_MODULE_TASK, .name = "CONTROL", .description = "Control Panel",
                      .heap_size = 0x2000, .stack_size = 0x2000, .win_main = ControlMain)

// The default printer's driver settings: its orientation (the icon follows it, a double click on
// the icon switches it) and the driver's own setup dialog. Every call opens the driver, works and
// lets it go again; the lasting effect lives in the driver's own settings.
#include "../shell/kestra.h"

// Finds the default printer's driver through the "device" entry of the Windows profile, loads it
// and calls its ExtDeviceMode to read, change or prompt for settings. OpenPrinterDriver fills a
// PRINTERDRIVER that the other functions pass along, AllocDevMode adds a record sized by the
// driver, and ClosePrinterDriver and FreeDevMode release the two. The name and port strings come
// from text in the opened buffer, so they and the function pointer must not be used after the
// close. Orientation changes are also broadcast to all top-level windows.
#define DEVICE_VALUE_SIZE 1024

// Works on a half-opened driver too: each handle is tested, then cleared, so a second call does
// nothing.
void ClosePrinterDriver(PRINTERDRIVER* lpPd) {
    if (lpPd->hDriver)
        FreeLibrary(lpPd->hDriver);
    if (lpPd->hBuffers) {
        LocalUnlock(lpPd->hBuffers);
        LocalFree(lpPd->hBuffers);
    }
    lpPd->hDriver = NULL;
    lpPd->hBuffers = NULL;
}

// Each failure releases what was obtained so far, so the caller closes only after DRIVER_OPENED.
// hDriver is cleared first because the early failure paths hand it to ClosePrinterDriver.
WORD OpenPrinterDriver(PRINTERDRIVER* lpPd) {
    LPSTR lpDevice;
    LPSTR lpDirectory;
    LPSTR lpPath;
    LPSTR lpNext = NULL;
    OFSTRUCT of;
    WORD wLength;
    HINSTANCE hDriver;

    lpPd->hDriver = NULL;
    lpPd->lpfnExtDeviceMode = NULL;
    // One block serves three buffers in a row: the device text, the system directory and the
    // driver path. It stays locked until the close, since the kept strings rely on it.
    lpPd->hBuffers = LocalAlloc(LHND, DEVICE_VALUE_SIZE + 2 * PATH_SIZE);
    if (!lpPd->hBuffers)
        return DRIVER_UNREACHABLE;
    lpDevice = (LPSTR)LocalLock(lpPd->hBuffers);
    lpDirectory = lpDevice + DEVICE_VALUE_SIZE;
    lpPath = lpDirectory + PATH_SIZE;

    // An empty entry means there is no default printer, which callers are told apart from a driver
    // that cannot be reached.
    if (GetProfileString("windows", "device", "", lpDevice, DEVICE_VALUE_SIZE - 1) == 0) {
        ClosePrinterDriver(lpPd);
        return DRIVER_NO_PRINTER;
    }
    // The text has the form name,driver,port: "Laser,LASER,LPT1:" gives "Laser", "LASER" and
    // "LPT1:". A missing field stops the split and counts as unreachable.
    lpPd->lpszName = NextField(lpDevice, ",", &lpNext);
    lpPd->lpszDriver = lpPd->lpszName ? NextField(NULL, ",", &lpNext) : NULL;
    lpPd->lpszPort = lpPd->lpszDriver ? NextField(NULL, ",", &lpNext) : NULL;
    if (!lpPd->lpszPort) {
        ClosePrinterDriver(lpPd);
        return DRIVER_UNREACHABLE;
    }

    GetSystemDirectory(lpDirectory, PATH_SIZE - 1);
    lstrcpyn(lpPath, lpDirectory, PATH_SIZE);
    wLength = (WORD)lstrlen(lpPath);
    // "C:\WINDOWS\SYSTEM" has 17 characters and gets a backslash, while a root such as "C:\"
    // already ends in one. With the driver "LASER" the path becomes "C:\WINDOWS\SYSTEM\LASER.DRV".
    // Each copy is limited to the room left, terminator included, so a long path is cut rather
    // than overrun.
    if (wLength == 0 || lpPath[wLength - 1] != '\\')
        lstrcpyn(lpPath + wLength, "\\", PATH_SIZE - wLength);
    wLength = (WORD)lstrlen(lpPath);
    lstrcpyn(lpPath + wLength, lpPd->lpszDriver, PATH_SIZE - wLength);
    wLength = (WORD)lstrlen(lpPath);
    lstrcpyn(lpPath + wLength, ".DRV", PATH_SIZE - wLength);

    // Tested first, so that a missing driver file never brings up the system's own message.
    if (OpenFile(lpPath, &of, OF_EXIST) == HFILE_ERROR) {
        ClosePrinterDriver(lpPd);
        return DRIVER_UNREACHABLE;
    }
    hDriver = LoadLibrary(lpPath);
    // LoadLibrary reports errors as values below 32. The handle is stored only after this test, so
    // ClosePrinterDriver never passes an error code to FreeLibrary.
    if ((UINT)hDriver <= 31) {
        ClosePrinterDriver(lpPd);
        return DRIVER_UNREACHABLE;
    }
    lpPd->hDriver = hDriver;
    lpPd->lpfnExtDeviceMode = (EXTDEVICEMODEPROC)GetProcAddress(hDriver, "ExtDeviceMode");
    if (!lpPd->lpfnExtDeviceMode) {
        ClosePrinterDriver(lpPd);
        return DRIVER_UNREACHABLE;
    }
    return DRIVER_OPENED;
}

// A zero-filled block holding a device mode record of the size the driver asks for, locked;
// NULL when the driver asks for less than a record.
LPDEVMODE AllocDevMode(PRINTERDRIVER* lpPd, HGLOBAL FAR* lphDevMode) {
    // Mode 0 asks only for the size of the record, which includes the driver's private data and so
    // can exceed sizeof(DEVMODE). Negative error results fail the size test below as well.
    short nSize = lpPd->lpfnExtDeviceMode(MainWindow, lpPd->hDriver, NULL, lpPd->lpszName,
                                          lpPd->lpszPort, NULL, NULL, 0);
    LPDEVMODE lpDevMode;

    *lphDevMode = NULL;
    if (nSize < (short)sizeof(DEVMODE))
        return NULL;
    *lphDevMode = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (DWORD)nSize);
    if (!*lphDevMode)
        return NULL;
    lpDevMode = (LPDEVMODE)GlobalLock(*lphDevMode);
    if (!lpDevMode) {
        GlobalFree(*lphDevMode);
        *lphDevMode = NULL;
    }
    return lpDevMode;
}

// Accepts NULL, which AllocDevMode leaves in the handle on failure, so PrinterSetup can call it
// unconditionally.
void FreeDevMode(HGLOBAL hDevMode) {
    if (hDevMode) {
        GlobalUnlock(hDevMode);
        GlobalFree(hDevMode);
    }
}

// With ORIENT_QUERY the result is the driver's current orientation. The other modes return 0 after
// the change, the same value as for an unreachable driver, so 0 does not tell the two apart.
WORD PrinterOrientation(WORD wMode) {
    // The broadcasts' device name must outlive the call: the messages are posted.
    static char szPostedDevice[64];
    PRINTERDRIVER pd;
    LPDEVMODE lpDevMode;
    HGLOBAL hDevMode;
    short nCurrent;
    short nNew;

    switch (OpenPrinterDriver(&pd)) {
    case DRIVER_NO_PRINTER:
        return NO_PRINTER;
    case DRIVER_UNREACHABLE:
        return 0;
    }
    lpDevMode = AllocDevMode(&pd, &hDevMode);
    if (!lpDevMode) {
        ClosePrinterDriver(&pd);
        return 0;
    }
    // DM_COPY fills the record with the current settings, so the later update changes the
    // orientation and carries the rest back as they were.
    pd.lpfnExtDeviceMode(MainWindow, pd.hDriver, lpDevMode, pd.lpszName, pd.lpszPort, NULL, NULL,
                         DM_COPY);
    nCurrent = lpDevMode->dmOrientation;
    if (wMode == ORIENT_QUERY) {
        ClosePrinterDriver(&pd);
        FreeDevMode(hDevMode);
        return (WORD)nCurrent;
    }

    switch (wMode) {
    case ORIENT_PORTRAIT:
        nNew = DMORIENT_PORTRAIT;
        break;
    case ORIENT_LANDSCAPE:
        nNew = DMORIENT_LANDSCAPE;
        break;
    case ORIENT_TOGGLE:
        // Any value other than portrait turns to portrait: 1 becomes 2, and 2 becomes 1.
        nNew = nCurrent == DMORIENT_PORTRAIT ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        break;
    default:
        nNew = nCurrent;
        break;
    }
    lpDevMode->dmOrientation = nNew;
    // DM_MODIFY takes the changed record as input and DM_UPDATE makes the result lasting; no
    // dialog is shown.
    pd.lpfnExtDeviceMode(MainWindow, pd.hDriver, lpDevMode, pd.lpszName, pd.lpszPort, lpDevMode,
                         NULL, DM_MODIFY | DM_UPDATE);

    // Copied before the close below releases the text the name comes from; a name longer than 63
    // characters is cut.
    lstrcpyn(szPostedDevice, pd.lpszName, sizeof(szPostedDevice));
    PostMessage(HWND_BROADCAST, WM_DEVMODECHANGE, 0, (LPARAM)(LPSTR)szPostedDevice);
    PostMessage(HWND_BROADCAST, WM_WININICHANGE, 0, (LPARAM)(LPSTR)szPostedDevice);

    ClosePrinterDriver(&pd);
    FreeDevMode(hDevMode);
    return 0;
}

void ShowOrientationIcon(HWND hWnd) {
    LPCSTR lpszIcon;

    switch (PrinterOrientation(ORIENT_QUERY)) {
    case DMORIENT_PORTRAIT:
        lpszIcon = "port";
        break;
    case DMORIENT_LANDSCAPE:
        lpszIcon = "land";
        break;
    // An unreachable driver, reported as 0, ends here, as does any orientation other than the two
    // known ones.
    default:
        lpszIcon = "unknown";
        break;
    }
    CurrentIcon = LoadIcon(ProgramInstance, lpszIcon);
    InvalidateRect(hWnd, NULL, FALSE);
}

LRESULT OrientationCommand(HWND hWnd, WORD wMode) {
    PrinterOrientation(wMode);
    // Brings the window to the top of the order without moving, resizing or activating it, so the
    // user's active window keeps the focus.
    SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    return 0;
}

LRESULT PrinterSetup(HWND hWnd) {
    PRINTERDRIVER pd;
    LPDEVMODE lpDevMode;
    HGLOBAL hDevMode;

    if (!DefaultPrinterGate(hWnd))
        return DefWindowProc(hWnd, WM_COMMAND, IDM_PRINTERSETUP, 0);
    if (OpenPrinterDriver(&pd) != DRIVER_OPENED) {
        MessageBox(hWnd, "An error has occurred accessing printer setup", "Kestra", MB_ICONSTOP);
        return 0;
    }
    lpDevMode = AllocDevMode(&pd, &hDevMode);
    // DM_PROMPT opens the driver's own dialog and DM_UPDATE stores what the user accepts. The
    // driver must stay loaded until this call returns, because the dialog runs in its code.
    if (lpDevMode)
        pd.lpfnExtDeviceMode(MainWindow, pd.hDriver, lpDevMode, pd.lpszName, pd.lpszPort, NULL,
                             NULL, DM_PROMPT | DM_UPDATE);
    ClosePrinterDriver(&pd);
    FreeDevMode(hDevMode);
    return 0;
}

// The printer in the system profile: the default printer ([windows] device=name,driver,port) and
// the installed printers ([devices] name=driver,port,...). Kestra keeps no printer of its own and
// reads the profile again at every use.
#include "../shell/kestra.h"

char CurrentPrinterText[PATH_SIZE];
char PrintDeviceName[50];
char PrintPortName[50];
char ConfiguredPort[32];

#define ON_TEXT " on "
#define ON_LENGTH 4

// A field ends at any of the delimiters; runs of delimiters count as one and leading ones are
// skipped, so no field is ever empty. *lplpNext is where the next search starts; a search that has
// nowhere to continue finds nothing.
LPSTR NextField(LPSTR lpText, LPCSTR lpDelimiters, LPSTR FAR* lplpNext) {
    if (!lpText && !*lplpNext)
        return NULL;
    return strtok_r(lpText, lpDelimiters, lplpNext);
}

// Appends lpszText to the text in lpszOut, a buffer of wSize bytes, cutting it to fit.
static void AppendText(LPSTR lpszOut, LPCSTR lpszText, WORD wSize) {
    WORD wLength = (WORD)lstrlen(lpszOut);

    if (wLength + 1 < wSize)
        lstrcpyn(lpszOut + wLength, lpszText, (short)(wSize - wLength));
}

WORD ReadDefaultPrinter(LPSTR lpszOut) {
    char szDevice[64];
    LPSTR lpNext = NULL;
    LPSTR lpName;
    LPSTR lpDriver;
    LPSTR lpPort;

    lpszOut[0] = '\0';
    if (GetProfileString("windows", "device", "", szDevice, sizeof(szDevice)) == 0)
        return NO_PRINTER;
    lpName = NextField(szDevice, ",", &lpNext);
    lpDriver = lpName ? NextField(NULL, ",", &lpNext) : NULL;
    lpPort = lpDriver ? NextField(NULL, ",", &lpNext) : NULL;
    // A value without all three fields names no printer that could be opened.
    if (!lpPort)
        return NO_PRINTER;
    lstrcpyn(lpszOut, lpName, PATH_SIZE);
    AppendText(lpszOut, ON_TEXT, PATH_SIZE);
    AppendText(lpszOut, lpPort, PATH_SIZE);
    return 0;
}

WORD SetDefaultPrinter(LPSTR lpszText) {
    // The broadcast's name must stay readable until every window has handled the posted message.
    static char szPostedName[64];
    char szWork[256];
    char szName[64];
    char szPort[64];
    char szEntry[255];
    char szValue[256];
    LPSTR lpOn;
    LPSTR lpNext = NULL;
    LPSTR lpDriver;

    szName[0] = '\0';
    szValue[0] = '\0';
    if (lpszText[0] != '\0') {
        lstrcpyn(szWork, lpszText, sizeof(szWork));
        lpOn = FindPortSeparator(szWork);
        if (!lpOn)
            return NO_PRINTER;
        *lpOn = '\0';
        lstrcpyn(szName, szWork, sizeof(szName));
        lstrcpyn(szPort, lpOn + ON_LENGTH, sizeof(szPort));
        GetProfileString("devices", szName, "", szEntry, sizeof(szEntry));
        lpDriver = NextField(szEntry, ",", &lpNext);
        // A printer that is not installed has no driver: a device value without one would name
        // no printer at all, so the default printer stays as it is.
        if (!lpDriver)
            return NO_PRINTER;
        lstrcpyn(szValue, szName, sizeof(szValue));
        AppendText(szValue, ",", sizeof(szValue));
        AppendText(szValue, lpDriver, sizeof(szValue));
        AppendText(szValue, ",", sizeof(szValue));
        AppendText(szValue, szPort, sizeof(szValue));
    }
    WriteProfileString("windows", "device", szValue);
    lstrcpyn(szPostedName, szName, sizeof(szPostedName));
    PostMessage(HWND_BROADCAST, WM_DEVMODECHANGE, 0, (LPARAM)(LPSTR)szPostedName);
    PostMessage(HWND_BROADCAST, WM_WININICHANGE, 0, (LPARAM)(LPSTR) "windows");
    WriteProfileString(NULL, NULL, NULL);
    return 0;
}

WORD ListPrinters(LPSTR lpszOut, WORD wSize) {
    char szKeys[1024];
    char szEntry[64];
    LPSTR lpKey;
    LPSTR lpNext;
    LPSTR lpPort;
    WORD wCount = 0;
    WORD wItem;

    lpszOut[0] = '\0';
    if (GetProfileString("devices", NULL, "", szKeys, sizeof(szKeys)) == 0)
        return 0;
    for (lpKey = szKeys; *lpKey; lpKey += lstrlen(lpKey) + 1) {
        GetProfileString("devices", lpKey, "", szEntry, sizeof(szEntry));
        if (strstr(szEntry, "None"))
            continue;
        lpNext = NULL;
        if (!NextField(szEntry, ",", &lpNext))
            continue;
        while ((lpPort = NextField(NULL, ",", &lpNext)) != NULL) {
            // An item that does not fit in the buffer ends the list.
            wItem = (WORD)((wCount ? 1 : 0) + lstrlen(lpKey) + ON_LENGTH + lstrlen(lpPort));
            if (wCount + wItem + 1 > wSize)
                return wCount;
            if (wCount) {
                lpszOut[wCount] = ';';
                wCount++;
            }
            lpszOut[wCount] = '\0';
            lstrcat(lpszOut, lpKey);
            lstrcat(lpszOut, ON_TEXT);
            lstrcat(lpszOut, lpPort);
            wCount = (WORD)(wCount + lstrlen(lpKey) + ON_LENGTH + lstrlen(lpPort));
        }
    }
    lpszOut[wCount] = '\0';
    return wCount;
}

HDC CreateDefaultPrinterDC(void) {
    char szDevice[64];
    LPSTR lpNext = NULL;
    LPSTR lpName;
    LPSTR lpDriver;
    LPSTR lpPort;

    GetProfileString("windows", "device", "", szDevice, sizeof(szDevice));
    lpName = NextField(szDevice, ",", &lpNext);
    lpDriver = lpName ? NextField(NULL, ", ", &lpNext) : NULL;
    lpPort = lpDriver ? NextField(NULL, ", ", &lpNext) : NULL;
    if (!lpPort)
        return NULL;
    lstrcpyn(PrintDeviceName, lpName, sizeof(PrintDeviceName));
    lstrcpyn(PrintPortName, lpPort, sizeof(PrintPortName));
    return CreateDC(lpDriver, lpName, lpPort, NULL);
}

void LookUpConfiguredPort(LPSTR lpszText) {
    char szName[256];
    char szEntry[255];
    LPSTR lpOn;
    LPSTR lpNext = NULL;
    LPSTR lpPort;

    lstrcpyn(szName, lpszText, sizeof(szName));
    lpOn = FindPortSeparator(szName);
    if (lpOn)
        *lpOn = '\0';
    GetProfileString("devices", szName, "", szEntry, sizeof(szEntry));
    // Without an entry, or an entry without a port, there is no configured port.
    ConfiguredPort[0] = '\0';
    if (NextField(szEntry, ",", &lpNext) && (lpPort = NextField(NULL, ",", &lpNext)) != NULL)
        lstrcpyn(ConfiguredPort, lpPort, sizeof(ConfiguredPort));
}

// The port never holds " on " but a printer's name may ("Copy on Demand"), so the last one
// separates the two: splitting at the first would cut the name and lose the printer.
LPSTR FindPortSeparator(LPSTR lpszText) {
    LPSTR lpOn = NULL;
    LPSTR lpFound;

    for (lpFound = strstr(lpszText, ON_TEXT); lpFound; lpFound = strstr(lpFound + 1, ON_TEXT))
        lpOn = lpFound;
    return lpOn;
}

// The title form: the display form with the "on " before the port removed, one blank remaining.
void MakeTitleForm(LPSTR lpszText) {
    LPSTR lpOn = FindPortSeparator(lpszText);

    if (lpOn)
        memmove(lpOn + 1, lpOn + ON_LENGTH, strlen(lpOn + ON_LENGTH) + 1);
}

// The clipboard printed on the default printer: a picture by the library, a metafile and a text by
// the program's own jobs. The fax commands make the fax driver the default printer for one job
// and run the steps of their printer twins; the restore timer brings the old default back.
#include "kestra.h"

static const struct {
    WORD wFax;
    WORD wPrinter;
} FaxTwins[] = {
    {IDM_CLIPFAX, IDM_CLIPPRINT},     {IDM_CLIENTFAX, IDM_CLIENTPRINT},
    {IDM_RECTFAX, IDM_RECTPRINT},     {IDM_WINDOWFAX, IDM_WINDOWPRINT},
    {IDM_SCREENFAX, IDM_SCREENPRINT},
};

static void PrintClipboardMetafile(void) {
    HANDLE hPicture = GetClipboardData(CF_METAFILEPICT);
    METAFILEPICT FAR* lpPicture = hPicture ? (METAFILEPICT FAR*)GlobalLock(hPicture) : NULL;

    if (!lpPicture)
        return;
    // The program's own picture, from a file read earlier, is given up for the clipboard's.
    DropOwnedMetafile();
    PicturePrintFormat = *lpPicture;
    GlobalUnlock(hPicture);
    CurrentMetafile = PicturePrintFormat.hMF;
    MetafileInMemory = 1;
    MetafileIsPlaceable = 0;
    PrintMetafilePicture();
    // The metafile stays the clipboard's.
    CurrentMetafile = NULL;
}

// The text ends at its zero, or with the block when another program left none.
static void PrintClipboardText(void) {
    HANDLE hData = GetClipboardData(CF_TEXT);
    const char FAR* lpData;
    DWORD dwSize;
    DWORD dwLength = 0;

    if (!hData)
        return;
    dwSize = GlobalSize(hData);
    lpData = (const char FAR*)GlobalLock(hData);
    if (lpData) {
        while (dwLength < dwSize && lpData[dwLength])
            dwLength++;
        GlobalUnlock(hData);
    }
    PrintTextBlock(hData, dwLength);
}

static LRESULT ClipboardToPrinter(HWND hWnd, WORD wCommand) {
    HANDLE hDIB;
    WORD wPrintOption;

    if (!DefaultPrinterGate(hWnd))
        return DefWindowProc(hWnd, WM_COMMAND, wCommand, 0);
    wPrintOption = wCommand == IDM_ADJCLIPPRINT ? PW_BESTFIT : PW_DISPLAYSIZE;
    SavedCursor = SetCursor(WaitCursor);
    OpenClipboard(hWnd);
    BeginPrintJob();
    hDIB = GetClipboardDib();
    if (hDIB) {
        _PRINTDIB(hDIB, wPrintOption, 1, 1, (LPSTR) "Kestra Clipboard Bitmap");
        if (!ClipboardOwnsDib)
            _DESTROYDIB(hDIB);
    } else if (!IsClipboardFormatAvailable(CF_METAFILEPICT) && !IsClipboardFormatAvailable(CF_TEXT))
        MessageBox(hWnd, "Unrecognizable Clipboard Format", "Kestra", MB_OK);
    else if (IsClipboardFormatAvailable(CF_METAFILEPICT))
        PrintClipboardMetafile();
    else
        PrintClipboardText();
    EndPrintJob();
    CloseClipboard();
    SetCursor(SavedCursor);
    if (wCommand == IDM_CLIPFAX)
        SetTimer(hWnd, RESTORE_TIMER_ID, RESTORE_TIMER_MS, NULL);
    return 0;
}

BOOL IsClipboardPrintCommand(WORD wCommand) {
    WORD i;

    if (wCommand == IDM_CLIPPRINT || wCommand == IDM_ADJCLIPPRINT)
        return TRUE;
    for (i = 0; i < sizeof(FaxTwins) / sizeof(FaxTwins[0]); i++)
        if (FaxTwins[i].wFax == wCommand)
            return TRUE;
    return FALSE;
}

LRESULT ClipboardPrintCommand(HWND hWnd, WORD wCommand) {
    WORD i;

    for (i = 0; i < sizeof(FaxTwins) / sizeof(FaxTwins[0]); i++)
        if (FaxTwins[i].wFax == wCommand) {
            if (SelectFaxDriver(hWnd) != 0)
                return 0;
            if (wCommand == IDM_CLIPFAX)
                return ClipboardToPrinter(hWnd, wCommand);
            return CaptureToPrinter(hWnd, FaxTwins[i].wPrinter);
        }
    return ClipboardToPrinter(hWnd, wCommand);
}

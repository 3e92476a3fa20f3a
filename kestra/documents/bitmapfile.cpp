// Bitmap files chosen by the user: printed by the library, fitted to the page or at the size
// they have on the display, or put on the clipboard as a DIB.
#include "../shell/kestra.h"

#define BITMAP_JOB_NAME "Kestra Print Bitmap File"

static LRESULT PrintBitmapFile(HWND hWnd, WORD wPrintOption) {
    char szPath[PATH_SIZE];
    HANDLE hDIB;

    if (!DefaultPrinterGate(hWnd))
        return 0;
    if (ChooseOpenFile(hWnd, szPath, "Kestra - Bitmap File->Printer", "BMP", 1) != 0)
        return 0;
    SavedCursor = SetCursor(WaitCursor);
    hDIB = _LOADDIB(szPath);
    // A file the library cannot load prints nothing; the library says why, if anything.
    BeginPrintJob();
    _PRINTDIB(hDIB, wPrintOption, 1, 1, (LPSTR)BITMAP_JOB_NAME);
    EndPrintJob();
    _DESTROYDIB(hDIB);
    SetCursor(SavedCursor);
    return 0;
}

// The file could not be loaded as a bitmap: whether it can be read at all tells the user which
// of the two it is. The clipboard keeps what it held.
static void ReportUnloadableBitmap(HWND hWnd, LPSTR lpszPath) {
    OFSTRUCT of;
    char cFirst;
    HFILE hFile = OpenFile(lpszPath, &of, OF_READ);
    BOOL fRead = FALSE;

    if (hFile != HFILE_ERROR) {
        fRead = _lread(hFile, &cFirst, 1) == 1;
        _lclose(hFile);
    }
    MessageBox(hWnd, fRead ? "Unrecognizable Bitmap Format" : "Unable to open bitmap file",
               "Kestra", MB_ICONSTOP);
}

static LRESULT BitmapFileToClipboard(HWND hWnd) {
    char szPath[PATH_SIZE];
    HANDLE hDIB;

    if (ChooseOpenFile(hWnd, szPath, "Kestra - Bitmap File->Clipboard", "BMP", 1) != 0)
        return 0;
    SavedCursor = SetCursor(WaitCursor);
    hDIB = _LOADDIB(szPath);
    if (hDIB) {
        OpenClipboard(hWnd);
        EmptyClipboard();
        SetClipboardData(CF_DIB, hDIB);
        CloseClipboard();
    }
    SetCursor(SavedCursor);
    if (!hDIB)
        ReportUnloadableBitmap(hWnd, szPath);
    return 0;
}

BOOL IsBitmapFileCommand(WORD wCommand) {
    return wCommand == IDM_BITMAPFILECLIP || wCommand == IDM_ADJBITMAPFILEPRINT ||
           wCommand == IDM_BITMAPFILEPRINT;
}

LRESULT BitmapFileCommand(HWND hWnd, WORD wCommand) {
    switch (wCommand) {
    case IDM_ADJBITMAPFILEPRINT:
        return PrintBitmapFile(hWnd, PW_BESTFIT);
    case IDM_BITMAPFILEPRINT:
        return PrintBitmapFile(hWnd, PW_DISPLAYSIZE);
    }
    return BitmapFileToClipboard(hWnd);
}

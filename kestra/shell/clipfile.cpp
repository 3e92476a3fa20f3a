// Captures to the clipboard and to BMP files, the clipboard's picture, metafile or text saved to
// a file, the two small clipboard commands, and the set-up of the Open and Save As dialogs that
// the file commands share.
#include <commdlg.h>
#include <string.h>

#include "kestra.h"

WORD ClipboardOwnsDib;
WORD ChosenFileNameOffset;
WORD ChosenFileExtensionOffset;

// Each list is pairs of description and pattern, ended by an empty string. The Save As dialog
// offers the first three types only.
static const char OpenFilters[] = "Bitmap File (*.BMP)\0*.BMP\0"
                                  "Windows Metafile (*.WMF)\0*.WMF\0"
                                  "Text File (*.TXT)\0*.TXT\0"
                                  "Run Length Encoded Bitmap File (*.RLE)\0*.RLE\0"
                                  "All Files (*.*)\0*.*\0";
static const char SaveFilters[] = "Bitmap File (*.BMP)\0*.BMP\0"
                                  "Windows Metafile (*.WMF)\0*.WMF\0"
                                  "Text File (*.TXT)\0*.TXT\0";

#define CHOSEN_PATH_MAX 127

// The largest piece one _lwrite is handed; a text block may be larger than one call can write.
#define WRITE_PIECE 0x8000

// The clipboard's picture as a DIB. A device bitmap is converted (the clipboard keeps its
// bitmap); a CF_DIB is handed back as it is, and ClipboardOwnsDib tells the caller not to free it.
HANDLE GetClipboardDib(void) {
    HBITMAP hBitmap = NULL;
    HANDLE hDIB = NULL;
    HPALETTE hPal;

    ClipboardOwnsDib = 0;
    if (IsClipboardFormatAvailable(CF_BITMAP)) {
        hBitmap = (HBITMAP)GetClipboardData(CF_BITMAP);
    } else if (IsClipboardFormatAvailable(CF_DIB)) {
        hDIB = GetClipboardData(CF_DIB);
        ClipboardOwnsDib = 1;
    }
    if (hBitmap) {
        hPal = _GETSYSTEMPALETTE();
        hDIB = _BITMAPTODIB(hBitmap, hPal);
        DeleteObject(hPal);
    }
    return hDIB;
}

LRESULT PutBitmapOnClipboard(HWND hWnd, HBITMAP hBitmap) {
    HPALETTE hPal = _GETSYSTEMPALETTE();
    HANDLE hDIB = _BITMAPTODIB(hBitmap, hPal);

    DeleteObject(hPal);
    DeleteObject(hBitmap);
    OpenClipboard(hWnd);
    EmptyClipboard();
    // A capture that gave nothing leaves the clipboard empty: a null handle would announce a
    // picture that this program renders later, and it never does.
    if (hDIB)
        SetClipboardData(CF_DIB, hDIB);
    CloseClipboard();
    SetTimer(hWnd, RESTORE_TIMER_ID, RESTORE_TIMER_MS, NULL);
    return 0;
}

static BOOL RunFileDialog(HWND hWnd, LPSTR lpszPath, LPCSTR lpszTitle, LPCSTR lpszDefExt,
                          WORD wFilter, BOOL fOpen) {
    OPENFILENAME ofn;

    memset(&ofn, 0, sizeof(ofn));
    lpszPath[0] = '\0';
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = hWnd;
    ofn.lpstrFilter = fOpen ? OpenFilters : SaveFilters;
    ofn.nFilterIndex = wFilter;
    ofn.lpstrFile = lpszPath;
    ofn.nMaxFile = CHOSEN_PATH_MAX;
    ofn.lpstrTitle = lpszTitle;
    ofn.lpstrDefExt = lpszDefExt;
    if (fOpen) {
        ofn.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
        if (!GetOpenFileName(&ofn))
            return FALSE;
        ChosenFileNameOffset = ofn.nFileOffset;
        ChosenFileExtensionOffset = ofn.nFileExtension;
        return TRUE;
    }
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOTESTFILECREATE;
    return GetSaveFileName(&ofn);
}

WORD ChooseOpenFile(HWND hWnd, LPSTR lpszPath, LPCSTR lpszTitle, LPCSTR lpszDefExt, WORD wFilter) {
    return RunFileDialog(hWnd, lpszPath, lpszTitle, lpszDefExt, wFilter, TRUE) ? 0 : 1;
}

WORD ChooseSaveFile(HWND hWnd, LPSTR lpszPath, LPCSTR lpszTitle, LPCSTR lpszDefExt, WORD wFilter) {
    return RunFileDialog(hWnd, lpszPath, lpszTitle, lpszDefExt, wFilter, FALSE) ? 0 : 1;
}

static void GetScreenRectangle(LPRECT lpRect) {
    HDC hDC = CreateDC("DISPLAY", NULL, NULL, NULL);

    SetRect(lpRect, 0, 0, GetDeviceCaps(hDC, HORZRES), GetDeviceCaps(hDC, VERTRES));
    DeleteDC(hDC);
}

static LRESULT CaptureToClipboard(HWND hWnd, WORD wCommand) {
    BOOL fWaitCursor = wCommand != IDM_RECTCLIP;
    HBITMAP hBitmap;
    RECT rect;

    if (fWaitCursor)
        SavedCursor = SetCursor(WaitCursor);
    HideForCapture(hWnd);
    switch (wCommand) {
    case IDM_WINDOWCLIP:
        hBitmap = _COPYWINDOWTOBITMAP(CaptureTargetWindow, PW_WINDOW);
        break;
    case IDM_CLIENTCLIP:
        hBitmap = _COPYWINDOWTOBITMAP(CaptureTargetWindow, PW_CLIENT);
        break;
    case IDM_RECTCLIP:
        hBitmap = CaptureRectangleBitmap();
        break;
    default:
        GetScreenRectangle(&rect);
        hBitmap = _COPYSCREENTOBITMAP(&rect);
        break;
    }
    PutBitmapOnClipboard(hWnd, hBitmap);
    if (fWaitCursor)
        SetCursor(SavedCursor);
    return 0;
}

// A file that could not be written whole is removed, and the user is told: a picture or text cut
// short must not pass for one saved.
static void ReportUnsavedFile(HWND hWnd) {
    MessageBox(hWnd, "The file could not be written. Nothing was saved.", "Kestra", MB_ICONSTOP);
}

static void RemoveUnsavedFile(HWND hWnd, LPSTR lpszPath) {
    OFSTRUCT of;

    OpenFile(lpszPath, &of, OF_DELETE);
    ReportUnsavedFile(hWnd);
}

// The library removes a picture it could not write whole; its status tells whether the file is
// there.
static void SaveDibFile(HWND hWnd, HANDLE hDIB, LPSTR lpszPath) {
    if (_SAVEDIB(hDIB, lpszPath) != 0)
        ReportUnsavedFile(hWnd);
}

static LPCSTR CaptureFileTitle(WORD wCommand) {
    switch (wCommand) {
    case IDM_CLIENTFILE:
        return "Kestra - Client->File";
    case IDM_RECTFILE:
        return "Kestra - Rectangle->File";
    case IDM_WINDOWFILE:
        return "Kestra - Window->File";
    }
    return "Kestra - Screen->File";
}

static LRESULT CaptureToFile(HWND hWnd, WORD wCommand) {
    char szPath[PATH_SIZE];
    HBITMAP hBitmap;
    HPALETTE hPal;
    HANDLE hDIB;
    RECT rect;

    SavedCursor = SetCursor(WaitCursor);
    HideForCapture(hWnd);
    switch (wCommand) {
    case IDM_CLIENTFILE:
        hDIB = _COPYWINDOWTODIB(CaptureTargetWindow, PW_CLIENT);
        break;
    case IDM_RECTFILE:
        hBitmap = CaptureRectangleBitmap();
        hPal = _GETSYSTEMPALETTE();
        hDIB = _BITMAPTODIB(hBitmap, hPal);
        DeleteObject(hPal);
        DeleteObject(hBitmap);
        break;
    case IDM_WINDOWFILE:
        hDIB = _COPYWINDOWTODIB(CaptureTargetWindow, PW_WINDOW);
        break;
    default:
        GetScreenRectangle(&rect);
        hDIB = _COPYSCREENTODIB(&rect);
        break;
    }
    if (ChooseSaveFile(hWnd, szPath, CaptureFileTitle(wCommand), "BMP", 1) == 0)
        SaveDibFile(hWnd, hDIB, szPath);
    _DESTROYDIB(hDIB);
    SetTimer(hWnd, RESTORE_TIMER_ID, RESTORE_TIMER_MS, NULL);
    SetCursor(SavedCursor);
    return 0;
}

static void SaveClipboardMetafile(HWND hWnd, LPSTR lpszPath) {
    HGLOBAL hPict = GetClipboardData(CF_METAFILEPICT);
    LPMETAFILEPICT lpPict;
    HMETAFILE hCopy;

    if (!hPict)
        return;
    lpPict = (LPMETAFILEPICT)GlobalLock(hPict);
    if (!lpPict)
        return;
    // The copy in the file is what is wanted; the handle of the copy is let go at once.
    hCopy = CopyMetaFile(lpPict->hMF, lpszPath);
    GlobalUnlock(hPict);
    if (hCopy)
        DeleteMetaFile(hCopy);
    else
        RemoveUnsavedFile(hWnd, lpszPath);
}

// The whole of the clipboard's text block goes to the file: the text, its zero and whatever the
// block holds after it.
static void SaveClipboardText(HWND hWnd, LPSTR lpszPath) {
    HGLOBAL hText = GetClipboardData(CF_TEXT);
    OFSTRUCT of;
    const char FAR* lpText;
    DWORD dwLeft;
    UINT uPiece;
    HFILE hFile;

    if (!hText)
        return;
    lpText = (const char FAR*)GlobalLock(hText);
    if (!lpText)
        return;
    hFile = OpenFile(lpszPath, &of, OF_CREATE);
    dwLeft = GlobalSize(hText);
    if (hFile != HFILE_ERROR) {
        while (dwLeft > 0) {
            uPiece = dwLeft > WRITE_PIECE ? WRITE_PIECE : (UINT)dwLeft;
            if (_lwrite(hFile, lpText, uPiece) != uPiece)
                break;
            lpText += uPiece;
            dwLeft -= uPiece;
        }
        _lclose(hFile);
    }
    GlobalUnlock(hText);
    if (hFile == HFILE_ERROR || dwLeft > 0)
        RemoveUnsavedFile(hWnd, lpszPath);
}

static LRESULT ClipboardToFile(HWND hWnd) {
    char szPath[PATH_SIZE];
    HANDLE hDIB;

    SavedCursor = SetCursor(WaitCursor);
    OpenClipboard(hWnd);
    hDIB = GetClipboardDib();
    if (hDIB) {
        if (ChooseSaveFile(hWnd, szPath, "Kestra - Clipboard->File", "BMP", 1) == 0)
            SaveDibFile(hWnd, hDIB, szPath);
        if (!ClipboardOwnsDib)
            _DESTROYDIB(hDIB);
    } else if (IsClipboardFormatAvailable(CF_METAFILEPICT)) {
        if (ChooseSaveFile(hWnd, szPath, "Kestra - Clipboard->File", "WMF", 2) == 0)
            SaveClipboardMetafile(hWnd, szPath);
    } else if (IsClipboardFormatAvailable(CF_TEXT)) {
        if (ChooseSaveFile(hWnd, szPath, "Kestra - Clipboard->File", "TXT", 3) == 0)
            SaveClipboardText(hWnd, szPath);
    } else {
        MessageBox(hWnd, "Unrecognizable Clipboard Format", "Kestra", MB_OK);
    }
    CloseClipboard();
    SetCursor(SavedCursor);
    return 0;
}

static LRESULT ViewClipboard(void) {
    WinExec("Clipbrd", SW_SHOWNORMAL);
    return 0;
}

static LRESULT ClearClipboard(HWND hWnd) {
    OpenClipboard(hWnd);
    EmptyClipboard();
    CloseClipboard();
    return 0;
}

BOOL IsClipboardFileCommand(WORD wCommand) {
    return wCommand == IDM_VIEWCLIP || wCommand == IDM_CLEARCLIP ||
           (wCommand >= IDM_WINDOWCLIP && wCommand <= IDM_SCREENFILE);
}

LRESULT ClipboardFileCommand(HWND hWnd, WORD wCommand) {
    switch (wCommand) {
    case IDM_VIEWCLIP:
        return ViewClipboard();
    case IDM_CLEARCLIP:
        return ClearClipboard(hWnd);
    case IDM_CLIPFILE:
        return ClipboardToFile(hWnd);
    case IDM_WINDOWCLIP:
    case IDM_CLIENTCLIP:
    case IDM_RECTCLIP:
    case IDM_SCREENCLIP:
        return CaptureToClipboard(hWnd, wCommand);
    }
    return CaptureToFile(hWnd, wCommand);
}

// Plain text printed in the printer's default font, one text line to a printed line, a line of
// top margin and an average character of left margin, every line cut at the page's width. The
// lines come from a hidden multi-line edit control that borrows the text buffer; Text File ->
// Clipboard puts a chosen file on the clipboard as it is.
#include "../shell/kestra.h"

#define TEXT_EDIT_ID 50
#define TEXT_EDIT_STYLE (WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE)
#define LINE_BUFFER_SIZE 128

char FilePath[PATH_SIZE];

static char LineBuffer[LINE_BUFFER_SIZE];
static char LineNumberText[40];

LRESULT PrintEditText(HWND hEdit) {
    HDC hPrnDC;
    DOCINFO di;
    TEXTMETRIC tm;
    short nLineHeight, nCharWidth, nCharsPerLine, nLinesPerPage, nStatus, nRow, nChars;
    WORD wLineCount, wLine;

    hPrnDC = CreateDefaultPrinterDC();
    if (!hPrnDC) {
        MessageBox(MainWindow, "Cannot print", NULL, MB_ICONSTOP);
        return 0;
    }
    if (!OpenAbortDialog(MainWindow, hPrnDC, "Kestra Text")) {
        MessageBox(MainWindow, "Cannot create abort window", "Kestra Text Print", MB_ICONSTOP);
        DeleteDC(hPrnDC);
        return 0;
    }

    di.cbSize = 10;
    di.lpszDocName = "Kestra Print";
    di.lpszOutput = NULL;
    nStatus = StartDoc(hPrnDC, &di);
    if (nStatus < 0) {
        ReportPrintError(nStatus);
        ClosePrintJob(MainWindow, hPrnDC);
        return 0;
    }

    GetTextMetrics(hPrnDC, &tm);
    nLineHeight = tm.tmHeight + tm.tmExternalLeading;
    nCharWidth = tm.tmAveCharWidth;
    // A font without height or width would leave no page to divide.
    if (nLineHeight < 1)
        nLineHeight = 1;
    if (nCharWidth < 1)
        nCharWidth = 1;
    nCharsPerLine = GetDeviceCaps(hPrnDC, HORZRES) / nCharWidth;
    nLinesPerPage = GetDeviceCaps(hPrnDC, VERTRES) / nLineHeight - 1;
    // The line buffer bounds every request; a page too short for one line still prints one a page.
    if (nCharsPerLine > LINE_BUFFER_SIZE)
        nCharsPerLine = LINE_BUFFER_SIZE;
    if (nCharsPerLine < 2)
        nCharsPerLine = 2;
    if (nLinesPerPage < 1)
        nLinesPerPage = 1;
    wLineCount = (WORD)SendMessage(hEdit, EM_GETLINECOUNT, 0, 0);

    nRow = 1;
    PrintAborted = 0;
    StartPage(hPrnDC);
    for (wLine = 0; wLine < wLineCount; wLine++) {
        wsprintf(LineNumberText, "Printing Line Number %d", wLine + 1);
        SetDlgItemText(AbortDialogWindow, 403, LineNumberText);
        *(WORD*)LineBuffer = (WORD)nCharsPerLine;
        nChars = (short)SendMessage(hEdit, EM_GETLINE, wLine, (LPARAM)(LPSTR)LineBuffer);
        if (nChars < 0)
            nChars = 0;
        if (nChars > nCharsPerLine)
            nChars = nCharsPerLine;
        TextOut(hPrnDC, nCharWidth, nRow * nLineHeight, LineBuffer, nChars);
        if (PrintAborted)
            break;
        nRow++;
        if (nRow > nLinesPerPage) {
            nRow = 1;
            nStatus = EndPage(hPrnDC);
            if (nStatus < 0 || PrintAborted)
                break;
            StartPage(hPrnDC);
        }
    }
    // A full last page has been ended in the loop already.
    if (!((short)wLineCount >= nLinesPerPage && nRow == 1))
        nStatus = EndPage(hPrnDC);

    if (nStatus >= 0 || PrintAborted)
        EndDoc(hPrnDC);
    else
        ReportPrintError(nStatus);
    ClosePrintJob(MainWindow, hPrnDC);
    return 0;
}

LRESULT PrintTextBuffer(HLOCAL hText) {
    HWND hEdit;
    HLOCAL hOld;

    hEdit = CreateWindow("Edit", "", TEXT_EDIT_STYLE, 0, 0, 0, 0, MainWindow, (HMENU)TEXT_EDIT_ID,
                         ProgramInstance, NULL);
    if (!hEdit) {
        MessageBox(MainWindow, "Cannot print", NULL, MB_ICONSTOP);
        return 0;
    }
    hOld = (HLOCAL)SendMessage(hEdit, EM_GETHANDLE, 0, 0);
    SendMessage(hEdit, EM_SETHANDLE, (WPARAM)hText, 0);
    PrintEditText(hEdit);
    // The control destroys the buffer it holds: give it back its own.
    SendMessage(hEdit, EM_SETHANDLE, (WPARAM)hOld, 0);
    DestroyWindow(hEdit);
    return 0;
}

// Opens FilePath and gives its length, low 16 bits, positioned at its start; HFILE_ERROR when it
// cannot be opened.
static HFILE OpenTextFile(LPSTR lpszPath, WORD* lpwSize) {
    OFSTRUCT of;
    HFILE hFile;

    lstrcpyn(FilePath, lpszPath, PATH_SIZE);
    hFile = OpenFile(FilePath, &of, OF_READ);
    *lpwSize = 0;
    if (hFile == HFILE_ERROR)
        return HFILE_ERROR;
    *lpwSize = (WORD)_llseek(hFile, 0, 2);
    _llseek(hFile, 0, 0);
    return hFile;
}

static void ReportUnreadableText(HWND hWnd) {
    MessageBox(hWnd, "Unable to open file", "Kestra", MB_ICONSTOP);
}

static LRESULT PrintTextFile(HWND hWnd) {
    char szPath[PATH_SIZE];
    HFILE hFile;
    HLOCAL hText;
    LPSTR lpText;
    WORD wSize;
    UINT uRead;

    if (!DefaultPrinterGate(hWnd))
        return 0;
    if (ChooseOpenFile(hWnd, szPath, "Kestra - Text File->Printer", "TXT", 3) != 0)
        return 0;
    SavedCursor = SetCursor(WaitCursor);
    hFile = OpenTextFile(szPath, &wSize);
    // A file the local heap cannot hold is not read at all.
    hText = (wSize < 0xFFFF) ? LocalAlloc(LMEM_MOVEABLE, (UINT)wSize + 1) : NULL;
    if (!hText) {
        if (hFile != HFILE_ERROR)
            _lclose(hFile);
        SetCursor(SavedCursor);
        if (hFile == HFILE_ERROR)
            ReportUnreadableText(hWnd);
        else
            MessageBox(hWnd, "Insufficient memory", "Kestra", MB_ICONSTOP);
        return 0;
    }
    lpText = (LPSTR)LocalLock(hText);
    uRead = (hFile == HFILE_ERROR) ? HFILE_ERROR : _lread(hFile, lpText, wSize);
    if (hFile != HFILE_ERROR)
        _lclose(hFile);
    if (uRead == (UINT)HFILE_ERROR) {
        LocalUnlock(hText);
        LocalFree(hText);
        SetCursor(SavedCursor);
        ReportUnreadableText(hWnd);
        return 0;
    }
    lpText[uRead] = 0;
    LocalUnlock(hText);
    hText = LocalReAlloc(hText, uRead + 1, LMEM_MOVEABLE);
    LocalLock(hText);
    PrintTextBuffer(hText);
    LocalUnlock(hText);
    LocalFree(hText);
    SetCursor(SavedCursor);
    return 0;
}

static LRESULT TextFileToClipboard(HWND hWnd) {
    char szPath[PATH_SIZE];
    HFILE hFile;
    HGLOBAL hText;
    LPSTR lpText;
    WORD wSize;
    UINT uRead;

    if (ChooseOpenFile(hWnd, szPath, "Kestra - Text File->Clipboard", "TXT", 3) != 0)
        return 0;
    SavedCursor = SetCursor(WaitCursor);
    hFile = OpenTextFile(szPath, &wSize);
    hText = (hFile != HFILE_ERROR) ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (DWORD)wSize + 1)
                                   : NULL;
    uRead = (UINT)HFILE_ERROR;
    if (hText) {
        lpText = (LPSTR)GlobalLock(hText);
        uRead = _lread(hFile, lpText, wSize);
        GlobalUnlock(hText);
    }
    if (hFile != HFILE_ERROR)
        _lclose(hFile);
    if (uRead == (UINT)HFILE_ERROR) {
        // The clipboard keeps what it held; the block nobody took is freed.
        if (hText)
            GlobalFree(hText);
        SetCursor(SavedCursor);
        ReportUnreadableText(hWnd);
        return 0;
    }
    OpenClipboard(hWnd);
    EmptyClipboard();
    SetClipboardData(CF_TEXT, hText);
    CloseClipboard();
    SetCursor(SavedCursor);
    return 0;
}

BOOL IsTextFileCommand(WORD wCommand) {
    return wCommand == IDM_TEXTFILEPRINT || wCommand == IDM_TEXTFILECLIP;
}

LRESULT TextFileCommand(HWND hWnd, WORD wCommand) {
    if (wCommand == IDM_TEXTFILEPRINT)
        return PrintTextFile(hWnd);
    return TextFileToClipboard(hWnd);
}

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

// The edit control works on a buffer of the local heap, which holds less than 64 KB: a longer
// text goes through it a piece at a time, each piece ending after a line's carriage return and
// line feed, so that every piece's lines are the text's own lines.
#define TEXT_PIECE_SIZE 0x4000

typedef struct tagTEXTPAGE {
    HDC hPrnDC;
    short nLineHeight;
    short nCharWidth;
    short nCharsPerLine;
    short nLinesPerPage;
    short nRow;
    short nStatus;
    BOOL fPageOpen;
    DWORD dwLine;
} TEXTPAGE;

static void MeasureTextPage(TEXTPAGE* lpPage) {
    TEXTMETRIC tm;

    GetTextMetrics(lpPage->hPrnDC, &tm);
    lpPage->nLineHeight = tm.tmHeight + tm.tmExternalLeading;
    lpPage->nCharWidth = tm.tmAveCharWidth;
    // A font without height or width would leave no page to divide.
    if (lpPage->nLineHeight < 1)
        lpPage->nLineHeight = 1;
    if (lpPage->nCharWidth < 1)
        lpPage->nCharWidth = 1;
    lpPage->nCharsPerLine = GetDeviceCaps(lpPage->hPrnDC, HORZRES) / lpPage->nCharWidth;
    lpPage->nLinesPerPage = GetDeviceCaps(lpPage->hPrnDC, VERTRES) / lpPage->nLineHeight - 1;
    // The line buffer bounds every request; a page too short for one line still prints one a page.
    if (lpPage->nCharsPerLine > LINE_BUFFER_SIZE)
        lpPage->nCharsPerLine = LINE_BUFFER_SIZE;
    if (lpPage->nCharsPerLine < 2)
        lpPage->nCharsPerLine = 2;
    if (lpPage->nLinesPerPage < 1)
        lpPage->nLinesPerPage = 1;
    lpPage->nRow = 1;
    lpPage->fPageOpen = FALSE;
    lpPage->dwLine = 0;
}

// Prints the control's first wLines lines where the last piece left off; FALSE when the job must
// stop, cancelled or at a page the printer refused.
static BOOL PrintEditLines(TEXTPAGE* lpPage, HWND hEdit, WORD wLines) {
    WORD wLine;
    short nChars;

    for (wLine = 0; wLine < wLines; wLine++) {
        if (!lpPage->fPageOpen) {
            StartPage(lpPage->hPrnDC);
            lpPage->fPageOpen = TRUE;
        }
        lpPage->dwLine++;
        wsprintf(LineNumberText, "Printing Line Number %ld", lpPage->dwLine);
        SetDlgItemText(AbortDialogWindow, 403, LineNumberText);
        *(WORD*)LineBuffer = (WORD)lpPage->nCharsPerLine;
        nChars = (short)SendMessage(hEdit, EM_GETLINE, wLine, (LPARAM)(LPSTR)LineBuffer);
        if (nChars < 0)
            nChars = 0;
        if (nChars > lpPage->nCharsPerLine)
            nChars = lpPage->nCharsPerLine;
        TextOut(lpPage->hPrnDC, lpPage->nCharWidth, lpPage->nRow * lpPage->nLineHeight, LineBuffer,
                nChars);
        if (PrintAborted)
            return FALSE;
        lpPage->nRow++;
        if (lpPage->nRow > lpPage->nLinesPerPage) {
            lpPage->nRow = 1;
            lpPage->nStatus = EndPage(lpPage->hPrnDC);
            lpPage->fPageOpen = FALSE;
            if (lpPage->nStatus < 0 || PrintAborted)
                return FALSE;
        }
    }
    return TRUE;
}

// Where the piece that starts at dwStart ends: after the last line end that fits in a piece, or,
// when a line is longer than a piece, after that line's end. *lpdwShown is how much of it the
// control gets: a line is cut at the page's width anyway.
static DWORD NextTextPiece(const char FAR* lpText, DWORD dwLength, DWORD dwStart,
                           DWORD* lpdwShown) {
    DWORD dwLimit = dwLength - dwStart > TEXT_PIECE_SIZE ? dwStart + TEXT_PIECE_SIZE : dwLength;
    DWORD dwAt;

    if (dwLimit == dwLength) {
        *lpdwShown = dwLength - dwStart;
        return dwLength;
    }
    for (dwAt = dwLimit; dwAt >= dwStart + 2; dwAt--)
        if (lpText[dwAt - 2] == '\r' && lpText[dwAt - 1] == '\n') {
            *lpdwShown = dwAt - dwStart;
            return dwAt;
        }
    *lpdwShown = dwLimit - dwStart;
    for (dwAt = dwLimit; dwAt + 1 < dwLength; dwAt++)
        if (lpText[dwAt] == '\r' && lpText[dwAt + 1] == '\n')
            return dwAt + 2;
    return dwLength;
}

// The lines of one piece; a piece that ends a line but not the text leaves its empty last line
// to the next piece, which begins it.
static BOOL PrintTextPiece(TEXTPAGE* lpPage, HWND hEdit, HLOCAL hPiece, const char FAR* lpText,
                           DWORD dwShown, BOOL fLast) {
    LPSTR lpPiece = (LPSTR)LocalLock(hPiece);
    WORD wLines;

    hmemcpy(lpPiece, lpText, dwShown);
    lpPiece[dwShown] = 0;
    LocalUnlock(hPiece);
    SendMessage(hEdit, EM_SETHANDLE, (WPARAM)hPiece, 0);
    wLines = (WORD)SendMessage(hEdit, EM_GETLINECOUNT, 0, 0);
    if (!fLast && dwShown >= 2 && lpText[dwShown - 2] == '\r' && lpText[dwShown - 1] == '\n')
        wLines--;
    return PrintEditLines(lpPage, hEdit, wLines);
}

// The text's lines as one job on the default printer, page after page.
static void PrintTextLines(HWND hEdit, HLOCAL hPiece, const char FAR* lpText, DWORD dwLength) {
    TEXTPAGE page;
    DOCINFO di;
    DWORD dwStart = 0;
    DWORD dwNext;
    DWORD dwShown;

    page.hPrnDC = CreateDefaultPrinterDC();
    if (!page.hPrnDC) {
        MessageBox(MainWindow, "Cannot print", NULL, MB_ICONSTOP);
        return;
    }
    if (!OpenAbortDialog(MainWindow, page.hPrnDC, "Kestra Text")) {
        MessageBox(MainWindow, "Cannot create abort window", "Kestra Text Print", MB_ICONSTOP);
        DeleteDC(page.hPrnDC);
        return;
    }

    di.cbSize = 10;
    di.lpszDocName = "Kestra Print";
    di.lpszOutput = NULL;
    page.nStatus = StartDoc(page.hPrnDC, &di);
    if (page.nStatus < 0) {
        ReportPrintError(page.nStatus);
        ClosePrintJob(MainWindow, page.hPrnDC);
        return;
    }

    MeasureTextPage(&page);
    PrintAborted = 0;
    do {
        dwNext = NextTextPiece(lpText, dwLength, dwStart, &dwShown);
        if (!PrintTextPiece(&page, hEdit, hPiece, lpText + dwStart, dwShown, dwNext == dwLength))
            break;
        dwStart = dwNext;
    } while (dwStart < dwLength);
    if (page.fPageOpen)
        page.nStatus = EndPage(page.hPrnDC);

    if (page.nStatus >= 0 || PrintAborted)
        EndDoc(page.hPrnDC);
    else
        ReportPrintError(page.nStatus);
    ClosePrintJob(MainWindow, page.hPrnDC);
}

LRESULT PrintTextBlock(HGLOBAL hText, DWORD dwLength) {
    HWND hEdit;
    HLOCAL hOld;
    HLOCAL hPiece;
    const char FAR* lpText;

    hEdit = CreateWindow("Edit", "", TEXT_EDIT_STYLE, 0, 0, 0, 0, MainWindow, (HMENU)TEXT_EDIT_ID,
                         ProgramInstance, NULL);
    hPiece = LocalAlloc(LMEM_MOVEABLE, TEXT_PIECE_SIZE + 1);
    lpText = hText ? (const char FAR*)GlobalLock(hText) : NULL;
    if (!hEdit || !hPiece || !lpText) {
        if (lpText)
            GlobalUnlock(hText);
        if (hPiece)
            LocalFree(hPiece);
        if (hEdit)
            DestroyWindow(hEdit);
        MessageBox(MainWindow, "Cannot print", NULL, MB_ICONSTOP);
        return 0;
    }
    hOld = (HLOCAL)SendMessage(hEdit, EM_GETHANDLE, 0, 0);
    PrintTextLines(hEdit, hPiece, lpText, dwLength);
    GlobalUnlock(hText);
    // The control destroys the buffer it holds: give it back its own.
    SendMessage(hEdit, EM_SETHANDLE, (WPARAM)hOld, 0);
    DestroyWindow(hEdit);
    LocalFree(hPiece);
    return 0;
}

// Reads the file at lpszPath whole into a new global block with a zero after its bytes, leaving
// its length in *lpdwLength. HFILE_ERROR when it cannot be opened or read, 0 when the block
// cannot be had, otherwise 1.
static short ReadTextFile(LPSTR lpszPath, HGLOBAL* lphText, DWORD* lpdwLength) {
    OFSTRUCT of;
    HFILE hFile;
    LONG lSize;
    LPSTR lpText;
    LONG lRead;

    *lphText = NULL;
    *lpdwLength = 0;
    lstrcpyn(FilePath, lpszPath, PATH_SIZE);
    hFile = OpenFile(FilePath, &of, OF_READ);
    if (hFile == HFILE_ERROR)
        return HFILE_ERROR;
    lSize = _llseek(hFile, 0, 2);
    _llseek(hFile, 0, 0);
    if (lSize < 0 || lSize >= 0x7FFFFFFFL) {
        _lclose(hFile);
        return HFILE_ERROR;
    }
    *lphText = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (DWORD)lSize + 1);
    if (!*lphText) {
        _lclose(hFile);
        return 0;
    }
    lpText = (LPSTR)GlobalLock(*lphText);
    lRead = _hread(hFile, lpText, lSize);
    _lclose(hFile);
    GlobalUnlock(*lphText);
    if (lRead == HFILE_ERROR) {
        GlobalFree(*lphText);
        *lphText = NULL;
        return HFILE_ERROR;
    }
    *lpdwLength = (DWORD)lRead;
    return 1;
}

// What cannot be read is told before anything is printed or put on the clipboard.
static BOOL ReportUnreadText(HWND hWnd, short nRead) {
    if (nRead == HFILE_ERROR)
        MessageBox(hWnd, "Unable to open file", "Kestra", MB_ICONSTOP);
    else if (nRead == 0)
        MessageBox(hWnd, "Insufficient memory", "Kestra", MB_ICONSTOP);
    return nRead != 1;
}

static LRESULT PrintTextFile(HWND hWnd) {
    char szPath[PATH_SIZE];
    HGLOBAL hText;
    DWORD dwLength;
    short nRead;

    if (!DefaultPrinterGate(hWnd))
        return 0;
    if (ChooseOpenFile(hWnd, szPath, "Kestra - Text File->Printer", "TXT", 3) != 0)
        return 0;
    SavedCursor = SetCursor(WaitCursor);
    nRead = ReadTextFile(szPath, &hText, &dwLength);
    if (!ReportUnreadText(hWnd, nRead)) {
        PrintTextBlock(hText, dwLength);
        GlobalFree(hText);
    }
    SetCursor(SavedCursor);
    return 0;
}

static LRESULT TextFileToClipboard(HWND hWnd) {
    char szPath[PATH_SIZE];
    HGLOBAL hText;
    DWORD dwLength;
    short nRead;

    if (ChooseOpenFile(hWnd, szPath, "Kestra - Text File->Clipboard", "TXT", 3) != 0)
        return 0;
    SavedCursor = SetCursor(WaitCursor);
    nRead = ReadTextFile(szPath, &hText, &dwLength);
    // The clipboard keeps what it held when the file cannot be read.
    if (!ReportUnreadText(hWnd, nRead)) {
        OpenClipboard(hWnd);
        EmptyClipboard();
        SetClipboardData(CF_TEXT, hText);
        CloseClipboard();
    }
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

// Notepad: a text editor window over a multi-line edit control, showing the file named on its
// command line and opening and saving others through the common dialogs.
//
// Every copy of Notepad runs its windows on the class that the first copy registered, so the
// window procedure is the first copy's code with the first copy's statics: whatever belongs to a
// window (its edit control, its file) is found through the window itself, never in a static.
#include <string.h>

#include <windows.h>
#include <commdlg.h>
#include <w16/module.h>

#define IDC_EDIT 1
#define IDM_NEW 100
#define IDM_OPEN 101
#define IDM_SAVE 102
#define IDM_SAVEAS 103
#define IDM_EXIT 104
#define IDM_CUT 200
#define IDM_COPY 201
#define IDM_PASTE 202
#define IDM_DELETE 203
#define IDM_SELECTALL 204

#define TEXT_LIMIT 0xFFF0
#define PATH_SIZE 128
#define CHUNK 0x4000

// The window's words: the global block that holds the path of its file ("" while untitled).
#define GWW_PATHBLOCK 0
#define EXTRA_BYTES 2

static const char szCaption[] = "Notepad";
static const char szFilter[] = "Text Files (*.TXT)\0*.txt\0All Files (*.*)\0*.*\0";

// The last Notepad window this copy made: a later copy reads it to cascade from it.
static HWND MainWindow;

static HWND EditOf(HWND hWnd) {
    return GetDlgItem(hWnd, IDC_EDIT);
}

static void GetPath(HWND hWnd, LPSTR lpszPath) {
    HGLOBAL hPath = (HGLOBAL)GetWindowWord(hWnd, GWW_PATHBLOCK);
    LPSTR lp = hPath ? (LPSTR)GlobalLock(hPath) : NULL;

    lpszPath[0] = '\0';
    if (lp) {
        lstrcpyn(lpszPath, lp, PATH_SIZE);
        GlobalUnlock(hPath);
    }
}

// Records the window's file and shows its name part in the caption.
static void SetPath(HWND hWnd, LPCSTR lpszPath) {
    HGLOBAL hPath = (HGLOBAL)GetWindowWord(hWnd, GWW_PATHBLOCK);
    LPSTR lp = hPath ? (LPSTR)GlobalLock(hPath) : NULL;
    char szTitle[PATH_SIZE + 16];
    char szName[PATH_SIZE];
    LPCSTR lpName = lpszPath;
    LPCSTR lpc;

    if (lp) {
        lstrcpyn(lp, lpszPath, PATH_SIZE);
        GlobalUnlock(hPath);
    }
    for (lpc = lpszPath; *lpc; lpc++)
        if (*lpc == '\\' || *lpc == ':')
            lpName = lpc + 1;
    lstrcpyn(szName, lpName, sizeof(szName));
    AnsiUpper(szName);
    if (!szName[0])
        lstrcpy(szName, "(Untitled)");
    wsprintf(szTitle, "Notepad - %s", (LPSTR)szName);
    SetWindowText(hWnd, szTitle);
}

static void Complain(HWND hWnd, LPCSTR lpszFormat, LPCSTR lpszPath) {
    char szText[PATH_SIZE + 128];

    wsprintf(szText, lpszFormat, lpszPath);
    MessageBox(hWnd, szText, szCaption, MB_OK | MB_ICONEXCLAMATION);
}

// Reads a file into the window's edit control. A file that cannot be read changes nothing.
static BOOL LoadFile(HWND hWnd, LPCSTR lpszPath) {
    OFSTRUCT of;
    HFILE hFile;
    HGLOBAL hText;
    LPSTR lpText;
    LONG lSize;
    UINT uRead;

    hFile = OpenFile(lpszPath, &of, OF_READ);
    if (hFile == HFILE_ERROR) {
        Complain(hWnd, "Cannot open the %s file.", lpszPath);
        return FALSE;
    }
    lSize = _llseek(hFile, 0, 2);
    _llseek(hFile, 0, 0);
    if (lSize < 0 || lSize > TEXT_LIMIT) {
        _lclose(hFile);
        Complain(hWnd, "The %s file is too large for Notepad.", lpszPath);
        return FALSE;
    }
    hText = GlobalAlloc(GHND, (DWORD)lSize + 1);
    if (!hText || !(lpText = (LPSTR)GlobalLock(hText))) {
        if (hText)
            GlobalFree(hText);
        _lclose(hFile);
        Complain(hWnd, "Not enough memory to open the %s file.", lpszPath);
        return FALSE;
    }
    uRead = _lread(hFile, lpText, (UINT)lSize);
    _lclose(hFile);
    if (uRead != (UINT)lSize) {
        GlobalUnlock(hText);
        GlobalFree(hText);
        Complain(hWnd, "Cannot read the %s file.", lpszPath);
        return FALSE;
    }
    lpText[uRead] = '\0';
    SetWindowText(EditOf(hWnd), lpText);
    SendMessage(EditOf(hWnd), EM_SETMODIFY, FALSE, 0);
    GlobalUnlock(hText);
    GlobalFree(hText);
    SetPath(hWnd, lpszPath);
    return TRUE;
}

// Writes the text to the file. A write that cannot be completed removes the partial file, and
// the text stays modified in the window, so nothing is reported as saved that was not.
static BOOL WriteFile(HWND hWnd, LPCSTR lpszPath) {
    HWND hEdit = EditOf(hWnd);
    UINT uLength = (UINT)GetWindowTextLength(hEdit);
    HGLOBAL hText = GlobalAlloc(GHND, (DWORD)uLength + 1);
    LPSTR lpText = hText ? (LPSTR)GlobalLock(hText) : NULL;
    OFSTRUCT of;
    HFILE hFile;
    UINT uDone = 0, uPart;
    BOOL bOk;

    if (!lpText) {
        if (hText)
            GlobalFree(hText);
        Complain(hWnd, "Not enough memory to save the %s file.", lpszPath);
        return FALSE;
    }
    GetWindowText(hEdit, lpText, (short)(uLength + 1));
    hFile = OpenFile(lpszPath, &of, OF_CREATE | OF_WRITE);
    if (hFile == HFILE_ERROR) {
        GlobalUnlock(hText);
        GlobalFree(hText);
        Complain(hWnd, "Cannot create the %s file.", lpszPath);
        return FALSE;
    }
    bOk = TRUE;
    while (bOk && uDone < uLength) {
        uPart = uLength - uDone > CHUNK ? CHUNK : uLength - uDone;
        bOk = _lwrite(hFile, lpText + uDone, uPart) == uPart;
        uDone += uPart;
    }
    _lclose(hFile);
    GlobalUnlock(hText);
    GlobalFree(hText);
    if (!bOk) {
        OpenFile(lpszPath, &of, OF_DELETE);
        Complain(hWnd, "The %s file could not be written; the disk may be full.", lpszPath);
        return FALSE;
    }
    SendMessage(hEdit, EM_SETMODIFY, FALSE, 0);
    SetPath(hWnd, lpszPath);
    return TRUE;
}

static BOOL ChooseFile(HWND hWnd, LPSTR lpszPath, BOOL fOpen) {
    OPENFILENAME ofn;
    char szDir[PATH_SIZE];
    short n;

    memset(&ofn, 0, sizeof(ofn));
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = hWnd;
    ofn.lpstrFilter = szFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = lpszPath;
    ofn.nMaxFile = PATH_SIZE;
    ofn.lpstrDefExt = "txt";
    // The dialog starts in the folder of the window's file, where the user last was.
    GetPath(hWnd, szDir);
    for (n = (short)lstrlen(szDir); n > 0 && szDir[n - 1] != '\\' && szDir[n - 1] != ':'; n--)
        ;
    szDir[n > 0 && szDir[n - 1] == '\\' && n > 3 ? n - 1 : n] = '\0';
    if (szDir[0])
        ofn.lpstrInitialDir = szDir;
    if (fOpen) {
        lpszPath[0] = '\0';
        ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
        return GetOpenFileName(&ofn);
    }
    GetPath(hWnd, lpszPath);
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
    return GetSaveFileName(&ofn);
}

static BOOL SaveAs(HWND hWnd) {
    char szPath[PATH_SIZE];

    return ChooseFile(hWnd, szPath, FALSE) && WriteFile(hWnd, szPath);
}

static BOOL Save(HWND hWnd) {
    char szPath[PATH_SIZE];

    GetPath(hWnd, szPath);
    return szPath[0] ? WriteFile(hWnd, szPath) : SaveAs(hWnd);
}

// Asks about changed text before it is replaced or the window goes away; TRUE when the caller
// may go on (the text was saved, or the user lets it go).
static BOOL QuerySave(HWND hWnd) {
    if (!SendMessage(EditOf(hWnd), EM_GETMODIFY, 0, 0))
        return TRUE;
    switch (MessageBox(hWnd, "Do you want to save the changes?", szCaption,
                       MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDYES:
        return Save(hWnd);
    case IDNO:
        return TRUE;
    }
    return FALSE;
}

static HMENU MakeMenu(void) {
    HMENU hMenu = CreateMenu();
    HMENU hFile = CreatePopupMenu();
    HMENU hEdit = CreatePopupMenu();

    AppendMenu(hFile, MF_STRING, IDM_NEW, "&New");
    AppendMenu(hFile, MF_STRING, IDM_OPEN, "&Open...");
    AppendMenu(hFile, MF_STRING, IDM_SAVE, "&Save");
    AppendMenu(hFile, MF_STRING, IDM_SAVEAS, "Save &As...");
    AppendMenu(hFile, MF_SEPARATOR, 0, NULL);
    AppendMenu(hFile, MF_STRING, IDM_EXIT, "E&xit");
    AppendMenu(hEdit, MF_STRING, IDM_CUT, "Cu&t\tCtrl+X");
    AppendMenu(hEdit, MF_STRING, IDM_COPY, "&Copy\tCtrl+C");
    AppendMenu(hEdit, MF_STRING, IDM_PASTE, "&Paste\tCtrl+V");
    AppendMenu(hEdit, MF_STRING, IDM_DELETE, "De&lete\tDel");
    AppendMenu(hEdit, MF_SEPARATOR, 0, NULL);
    AppendMenu(hEdit, MF_STRING, IDM_SELECTALL, "Select &All");
    AppendMenu(hMenu, MF_POPUP, hFile, "&File");
    AppendMenu(hMenu, MF_POPUP, hEdit, "&Edit");
    return hMenu;
}

static void Command(HWND hWnd, WPARAM wCommand) {
    HWND hEdit = EditOf(hWnd);
    char szPath[PATH_SIZE];

    switch (wCommand) {
    case IDM_NEW:
        if (!QuerySave(hWnd))
            return;
        SetWindowText(hEdit, "");
        SendMessage(hEdit, EM_SETMODIFY, FALSE, 0);
        SetPath(hWnd, "");
        return;
    case IDM_OPEN:
        if (QuerySave(hWnd) && ChooseFile(hWnd, szPath, TRUE))
            LoadFile(hWnd, szPath);
        return;
    case IDM_SAVE:
        Save(hWnd);
        return;
    case IDM_SAVEAS:
        SaveAs(hWnd);
        return;
    case IDM_EXIT:
        SendMessage(hWnd, WM_CLOSE, 0, 0);
        return;
    case IDM_CUT:
        SendMessage(hEdit, WM_CUT, 0, 0);
        return;
    case IDM_COPY:
        SendMessage(hEdit, WM_COPY, 0, 0);
        return;
    case IDM_PASTE:
        SendMessage(hEdit, WM_PASTE, 0, 0);
        return;
    case IDM_DELETE:
        SendMessage(hEdit, WM_CLEAR, 0, 0);
        return;
    case IDM_SELECTALL:
        SendMessage(hEdit, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
        return;
    }
}

static LRESULT CALLBACK NotepadProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    RECT rc;
    HWND hEdit;
    HGLOBAL hPath;

    switch (message) {
    case WM_CREATE:
        hPath = GlobalAlloc(GHND, PATH_SIZE);
        if (!hPath)
            return -1;
        SetWindowWord(hWnd, GWW_PATHBLOCK, (WORD)hPath);
        GetClientRect(hWnd, &rc);
        hEdit = CreateWindow("EDIT", "",
                             WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                                 ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL,
                             0, 0, rc.right, rc.bottom, hWnd, (HMENU)IDC_EDIT,
                             (HINSTANCE)GetWindowWord(hWnd, GWW_HINSTANCE), NULL);
        if (!hEdit)
            return -1;
        SendMessage(hEdit, EM_LIMITTEXT, TEXT_LIMIT, 0);
        SetPath(hWnd, "");
        return 0;

    case WM_SIZE:
        MoveWindow(EditOf(hWnd), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;

    case WM_SETFOCUS:
        SetFocus(EditOf(hWnd));
        return 0;

    case WM_COMMAND:
        Command(hWnd, wParam);
        return 0;

    case WM_CLOSE:
        if (QuerySave(hWnd))
            DestroyWindow(hWnd);
        return 0;

    case WM_QUERYENDSESSION:
        return QuerySave(hWnd);

    case WM_DESTROY:
        hPath = (HGLOBAL)GetWindowWord(hWnd, GWW_PATHBLOCK);
        SetWindowWord(hWnd, GWW_PATHBLOCK, 0);
        if (hPath)
            GlobalFree(hPath);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, message, wParam, lParam);
}

// The editing keys of the menu, for the edit control and the menu alike.
static BOOL TranslateEditKey(HWND hWnd, const MSG* lpMsg) {
    if (lpMsg->message != WM_KEYDOWN || !(GetKeyState(VK_CONTROL) & 0x8000) ||
        (GetKeyState(VK_SHIFT) & 0x8000) || (GetKeyState(VK_MENU) & 0x8000))
        return FALSE;
    switch (lpMsg->wParam) {
    case 'X':
        SendMessage(hWnd, WM_COMMAND, IDM_CUT, 0);
        return TRUE;
    case 'C':
        SendMessage(hWnd, WM_COMMAND, IDM_COPY, 0);
        return TRUE;
    case 'V':
        SendMessage(hWnd, WM_COMMAND, IDM_PASTE, 0);
        return TRUE;
    }
    return FALSE;
}

static BOOL FileExists(LPCSTR lpszPath) {
    OFSTRUCT of;

    return OpenFile(lpszPath, &of, OF_EXIST) != HFILE_ERROR;
}

// A file named on the command line that is not there yet is the file the user means to write.
static BOOL OfferNewFile(HWND hWnd, LPCSTR lpszPath) {
    char szText[PATH_SIZE + 96];

    wsprintf(szText, "Cannot find the %s file.\n\nDo you want to create a new file?", lpszPath);
    return MessageBox(hWnd, szText, szCaption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// A later copy opens below and to the right of the copy before it, so that both captions show;
// one that would leave the screen starts again at the top left.
static void PlaceWindow(HINSTANCE hPrevInstance, LPRECT lprc) {
    HWND hPrev;
    RECT rcPrev;
    short nStep = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);

    SetRect(lprc, 180, 110, 180 + 440, 110 + 290);
    if (!hPrevInstance || GetInstanceData(hPrevInstance, (BYTE*)&MainWindow, sizeof(MainWindow)) !=
                              sizeof(MainWindow))
        return;
    hPrev = MainWindow;
    MainWindow = 0;
    if (!IsWindow(hPrev))
        return;
    GetWindowRect(hPrev, &rcPrev);
    if (IsIconic(hPrev))
        return;
    OffsetRect(&rcPrev, nStep, nStep);
    if (rcPrev.right > GetSystemMetrics(SM_CXSCREEN) ||
        rcPrev.bottom > GetSystemMetrics(SM_CYSCREEN))
        OffsetRect(&rcPrev, -rcPrev.left, -rcPrev.top);
    CopyRect(lprc, &rcPrev);
}

static short NotepadMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine,
                         short nCmdShow) {
    WNDCLASS wc;
    MSG msg;
    HWND hWnd;
    RECT rc;

    if (!hPrevInstance) {
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = NotepadProc;
        wc.cbClsExtra = 0;
        wc.cbWndExtra = EXTRA_BYTES;
        wc.hInstance = hInstance;
        wc.hIcon = LoadIcon(hInstance, "NOTEPAD");
        wc.hCursor = LoadCursor(NULL, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszMenuName = NULL;
        wc.lpszClassName = "Notepad";
        if (!RegisterClass(&wc))
            return 0;
    }
    while (*lpCmdLine == ' ')
        lpCmdLine++;

    PlaceWindow(hPrevInstance, &rc);
    hWnd = CreateWindow("Notepad", "Notepad", WS_OVERLAPPEDWINDOW, (short)rc.left, (short)rc.top,
                        (short)(rc.right - rc.left), (short)(rc.bottom - rc.top), NULL, MakeMenu(),
                        hInstance, NULL);
    if (!hWnd)
        return 0;
    MainWindow = hWnd;
    if (*lpCmdLine && FileExists(lpCmdLine))
        LoadFile(hWnd, lpCmdLine);
    ShowWindow(hWnd, nCmdShow);
    UpdateWindow(hWnd);
    if (*lpCmdLine && !FileExists(lpCmdLine) && OfferNewFile(hWnd, lpCmdLine))
        SetPath(hWnd, lpCmdLine);

    while (GetMessage(&msg, NULL, 0, 0)) {
        if (TranslateEditKey(hWnd, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return (short)msg.wParam;
}

W16_MODULE_DEFINITION(.kind = W16_MODULE_TASK, .name = "NOTEPAD", .description = "Notepad",
                      .heap_size = 0x2000, .stack_size = 0x2000, .win_main = NotepadMain)

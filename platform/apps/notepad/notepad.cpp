// Notepad: a text editor window over a multi-line edit control, showing the file named on its
// command line.
#include <windows.h>
#include <w16/module.h>

#define IDC_EDIT 1
#define IDM_EXIT 100
#define IDM_CUT 200
#define IDM_COPY 201
#define IDM_PASTE 202
#define IDM_DELETE 203
#define IDM_SELECTALL 204

#define TEXT_LIMIT 0xFFF0

static HINSTANCE Instance;
static HWND EditWindow;
static char FileTitle[128] = "(Untitled)";

// The name part of a DOS path, for the title.
static void SetFileTitle(LPCSTR lpszPath) {
    LPCSTR lpName = lpszPath;
    LPCSTR lp;

    for (lp = lpszPath; *lp; lp++)
        if (*lp == '\\' || *lp == ':')
            lpName = lp + 1;
    lstrcpyn(FileTitle, lpName, sizeof(FileTitle));
    AnsiUpper(FileTitle);
}

static void SetTitle(HWND hWnd) {
    char szTitle[160];

    wsprintf(szTitle, "Notepad - %s", (LPSTR)FileTitle);
    SetWindowText(hWnd, szTitle);
}

// Reads a file into the edit control; a file that cannot be read leaves the text empty.
static BOOL LoadFile(LPCSTR lpszPath) {
    OFSTRUCT of;
    HFILE hFile;
    HGLOBAL hText;
    LPSTR lpText;
    LONG lSize;
    UINT uRead;

    hFile = OpenFile(lpszPath, &of, OF_READ);
    if (hFile == HFILE_ERROR)
        return FALSE;
    lSize = _llseek(hFile, 0, 2);
    _llseek(hFile, 0, 0);
    if (lSize < 0 || lSize > TEXT_LIMIT) {
        _lclose(hFile);
        MessageBox(NULL, "The file is too large for Notepad.", "Notepad",
                   MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    hText = GlobalAlloc(GHND, (DWORD)lSize + 1);
    if (!hText) {
        _lclose(hFile);
        return FALSE;
    }
    lpText = (LPSTR)GlobalLock(hText);
    uRead = _lread(hFile, lpText, (UINT)lSize);
    _lclose(hFile);
    if (uRead == (UINT)HFILE_ERROR)
        uRead = 0;
    lpText[uRead] = '\0';
    SetWindowText(EditWindow, lpText);
    GlobalUnlock(hText);
    GlobalFree(hText);
    return TRUE;
}

static HMENU MakeMenu(void) {
    HMENU hMenu = CreateMenu();
    HMENU hFile = CreatePopupMenu();
    HMENU hEdit = CreatePopupMenu();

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

static LRESULT CALLBACK NotepadProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    RECT rc;

    switch (message) {
    case WM_CREATE:
        GetClientRect(hWnd, &rc);
        EditWindow = CreateWindow("EDIT", "",
                                  WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                                      ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL,
                                  0, 0, rc.right, rc.bottom, hWnd, (HMENU)IDC_EDIT, Instance, NULL);
        SendMessage(EditWindow, EM_LIMITTEXT, TEXT_LIMIT, 0);
        return 0;

    case WM_SIZE:
        MoveWindow(EditWindow, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;

    case WM_SETFOCUS:
        SetFocus(EditWindow);
        return 0;

    case WM_COMMAND:
        switch (wParam) {
        case IDM_EXIT:
            DestroyWindow(hWnd);
            return 0;
        case IDM_CUT:
            SendMessage(EditWindow, WM_CUT, 0, 0);
            return 0;
        case IDM_COPY:
            SendMessage(EditWindow, WM_COPY, 0, 0);
            return 0;
        case IDM_PASTE:
            SendMessage(EditWindow, WM_PASTE, 0, 0);
            return 0;
        case IDM_DELETE:
            SendMessage(EditWindow, WM_CLEAR, 0, 0);
            return 0;
        case IDM_SELECTALL:
            SendMessage(EditWindow, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
            return 0;
        }
        break;

    case WM_DESTROY:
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

static short NotepadMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine,
                         short nCmdShow) {
    WNDCLASS wc;
    MSG msg;
    HWND hWnd;

    Instance = hInstance;
    if (!hPrevInstance) {
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = NotepadProc;
        wc.cbClsExtra = 0;
        wc.cbWndExtra = 0;
        wc.hInstance = hInstance;
        wc.hIcon = LoadIcon(hInstance, "NOTEPAD");
        wc.hCursor = LoadCursor(NULL, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszMenuName = NULL;
        wc.lpszClassName = "Notepad";
        RegisterClass(&wc);
    }
    while (*lpCmdLine == ' ')
        lpCmdLine++;

    hWnd = CreateWindow("Notepad", "Notepad", WS_OVERLAPPEDWINDOW, 180, 110, 440, 290, NULL,
                        MakeMenu(), hInstance, NULL);
    if (*lpCmdLine && LoadFile(lpCmdLine))
        SetFileTitle(lpCmdLine);
    SetTitle(hWnd);
    ShowWindow(hWnd, nCmdShow);
    UpdateWindow(hWnd);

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

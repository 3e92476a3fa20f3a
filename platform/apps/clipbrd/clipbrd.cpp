// The Clipboard Viewer: a window in the clipboard's viewer chain that shows what the clipboard
// holds (a DIB, a bitmap, a metafile picture or text), scrolled where it is larger than the
// window, and follows every change. File's Open and Save As read and write clipboard files;
// the command line does the same for scripts:
//   CLIPBRD.EXE                 shows the clipboard
//   CLIPBRD.EXE /save FILE      saves the clipboard as the clipboard file FILE, then shows it
//   CLIPBRD.EXE /open FILE      puts the contents of the clipboard file FILE on the clipboard
//   CLIPBRD.EXE FILE            the same as /open
// A start while the viewer runs acts on the running viewer's window.
#include <string.h>

#include <windows.h>
#include <commdlg.h>
#include <w16/module.h>

#include "clipfile.h"
#include "clipshow.h"

#define IDM_OPEN 100
#define IDM_SAVEAS 101
#define IDM_EXIT 102
#define IDM_DELETE 200

#define PATH_SIZE 128

static HINSTANCE Instance;
static HWND NextViewer;

static HMENU MakeMenu(void) {
    HMENU hMenu = CreateMenu();
    HMENU hFile = CreatePopupMenu();
    HMENU hEdit = CreatePopupMenu();

    AppendMenu(hFile, MF_STRING, IDM_OPEN, "&Open...");
    AppendMenu(hFile, MF_STRING, IDM_SAVEAS, "Save &As...");
    AppendMenu(hFile, MF_SEPARATOR, 0, NULL);
    AppendMenu(hFile, MF_STRING, IDM_EXIT, "E&xit");
    AppendMenu(hEdit, MF_STRING, IDM_DELETE, "&Delete\tDel");
    AppendMenu(hMenu, MF_POPUP, hFile, "&File");
    AppendMenu(hMenu, MF_POPUP, hEdit, "&Edit");
    return hMenu;
}

// A standard scroll bar comes and goes with its style, as the frame is laid out again.
static BOOL ShowBar(HWND hWnd, DWORD dwBar, BOOL bShow) {
    DWORD dwStyle = (DWORD)GetWindowLong(hWnd, GWL_STYLE);

    if (((dwStyle & dwBar) != 0) == (bShow != 0))
        return FALSE;
    SetWindowLong(hWnd, GWL_STYLE, (LONG)(bShow ? dwStyle | dwBar : dwStyle & ~dwBar));
    SetWindowPos(hWnd, 0, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

// Offers scroll bars for what is larger than the window: a bar shows where the content passes
// the room that is left once the other bar has taken its share.
static void UpdateScrollBars(HWND hWnd) {
    DWORD dwStyle = (DWORD)GetWindowLong(hWnd, GWL_STYLE);
    RECT rc;
    POINT content;
    short cx, cy, nBarWidth, nBarHeight;
    BOOL bHorz = FALSE, bVert = FALSE;
    short i;
    HDC hdc;

    GetClientRect(hWnd, &rc);
    nBarWidth = GetSystemMetrics(SM_CXVSCROLL);
    nBarHeight = GetSystemMetrics(SM_CYHSCROLL);
    // The room with neither bar.
    cx = (short)(rc.right + (dwStyle & WS_VSCROLL ? nBarWidth : 0));
    cy = (short)(rc.bottom + (dwStyle & WS_HSCROLL ? nBarHeight : 0));
    hdc = GetDC(hWnd);
    for (i = 0; i < 2; i++) {
        ContentSize(hWnd, hdc, (short)(cx - (bVert ? nBarWidth : 0)), &content);
        bHorz = content.x > cx - (bVert ? nBarWidth : 0);
        bVert = content.y > cy - (bHorz ? nBarHeight : 0);
    }
    ReleaseDC(hWnd, hdc);
    ShowBar(hWnd, WS_HSCROLL, bHorz);
    ShowBar(hWnd, WS_VSCROLL, bVert);
    GetClientRect(hWnd, &rc);
    SetScrollRange(hWnd, SB_HORZ, 0, bHorz ? (short)(content.x - rc.right) : 0, FALSE);
    SetScrollRange(hWnd, SB_VERT, 0, bVert ? (short)(content.y - rc.bottom) : 0, FALSE);
    SetScrollPos(hWnd, SB_HORZ, GetScrollPos(hWnd, SB_HORZ), TRUE);
    SetScrollPos(hWnd, SB_VERT, GetScrollPos(hWnd, SB_VERT), TRUE);
}

// Moves the view by a scroll bar's request: a line is an eighth of the window, a page all of it.
static void Scroll(HWND hWnd, short nBar, WPARAM wCode, short nThumb) {
    RECT rc;
    short nMin, nMax, nPos, nNew, nPage, nLine;

    GetScrollRange(hWnd, nBar, &nMin, &nMax);
    nPos = GetScrollPos(hWnd, nBar);
    GetClientRect(hWnd, &rc);
    nPage = (short)(nBar == SB_HORZ ? rc.right : rc.bottom);
    nLine = (short)(nPage / 8 > 0 ? nPage / 8 : 1);
    switch (wCode) {
    case SB_LINEUP:
        nNew = (short)(nPos - nLine);
        break;
    case SB_LINEDOWN:
        nNew = (short)(nPos + nLine);
        break;
    case SB_PAGEUP:
        nNew = (short)(nPos - nPage);
        break;
    case SB_PAGEDOWN:
        nNew = (short)(nPos + nPage);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        nNew = nThumb;
        break;
    case SB_TOP:
        nNew = nMin;
        break;
    case SB_BOTTOM:
        nNew = nMax;
        break;
    default:
        return;
    }
    if (nNew > nMax)
        nNew = nMax;
    if (nNew < nMin)
        nNew = nMin;
    if (nNew == nPos)
        return;
    SetScrollPos(hWnd, nBar, nNew, TRUE);
    if (nBar == SB_HORZ)
        ScrollWindow(hWnd, (short)(nPos - nNew), 0, NULL, NULL);
    else
        ScrollWindow(hWnd, 0, (short)(nPos - nNew), NULL, NULL);
    UpdateWindow(hWnd);
}

// The keys move the view as the scroll bars do.
static void KeyScroll(HWND hWnd, WPARAM wKey) {
    static const struct {
        WORD wKey;
        short nBar;
        WORD wCode;
    } Keys[] = {
        {VK_UP, SB_VERT, SB_LINEUP},    {VK_DOWN, SB_VERT, SB_LINEDOWN},
        {VK_PRIOR, SB_VERT, SB_PAGEUP}, {VK_NEXT, SB_VERT, SB_PAGEDOWN},
        {VK_HOME, SB_VERT, SB_TOP},     {VK_END, SB_VERT, SB_BOTTOM},
        {VK_LEFT, SB_HORZ, SB_LINEUP},  {VK_RIGHT, SB_HORZ, SB_LINEDOWN},
    };
    WORD i;

    if (wKey == VK_DELETE) {
        SendMessage(hWnd, WM_COMMAND, IDM_DELETE, 0);
        return;
    }
    for (i = 0; i < sizeof(Keys) / sizeof(Keys[0]); i++)
        if (Keys[i].wKey == wKey)
            Scroll(hWnd, Keys[i].nBar, Keys[i].wCode, 0);
}

static BOOL ChooseFile(HWND hWnd, LPSTR lpszPath, BOOL fOpen) {
    OPENFILENAME ofn;

    memset(&ofn, 0, sizeof(ofn));
    lpszPath[0] = '\0';
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = hWnd;
    ofn.lpstrFilter = "Clipboard (*.CLP)\0*.clp\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = lpszPath;
    ofn.nMaxFile = PATH_SIZE;
    ofn.lpstrDefExt = "clp";
    if (fOpen) {
        ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
        return GetOpenFileName(&ofn);
    }
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
    return GetSaveFileName(&ofn);
}

static LRESULT CALLBACK ViewerProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    PAINTSTRUCT ps;
    char szPath[PATH_SIZE];

    switch (message) {
    case WM_CREATE:
        NextViewer = SetClipboardViewer(hWnd);
        return 0;

    case WM_DRAWCLIPBOARD:
        // New contents are shown from their top left corner.
        SetScrollPos(hWnd, SB_HORZ, 0, FALSE);
        SetScrollPos(hWnd, SB_VERT, 0, FALSE);
        UpdateScrollBars(hWnd);
        InvalidateRect(hWnd, NULL, TRUE);
        if (NextViewer)
            SendMessage(NextViewer, WM_DRAWCLIPBOARD, wParam, lParam);
        return 0;

    case WM_CHANGECBCHAIN:
        if ((HWND)wParam == NextViewer)
            NextViewer = (HWND)LOWORD(lParam);
        else if (NextViewer)
            SendMessage(NextViewer, WM_CHANGECBCHAIN, wParam, lParam);
        return 0;

    case WM_SIZE:
        UpdateScrollBars(hWnd);
        return 0;

    case WM_HSCROLL:
    case WM_VSCROLL:
        Scroll(hWnd, message == WM_HSCROLL ? SB_HORZ : SB_VERT, wParam, (short)LOWORD(lParam));
        return 0;

    case WM_PAINT:
        BeginPaint(hWnd, &ps);
        PaintClipboard(hWnd, ps.hdc);
        EndPaint(hWnd, &ps);
        return 0;

    case WM_KEYDOWN:
        KeyScroll(hWnd, wParam);
        return 0;

    case WM_COMMAND:
        switch (wParam) {
        case IDM_OPEN:
            if (ChooseFile(hWnd, szPath, TRUE))
                LoadClipboardFile(hWnd, szPath);
            return 0;
        case IDM_SAVEAS:
            if (ChooseFile(hWnd, szPath, FALSE))
                SaveClipboardFile(hWnd, szPath);
            return 0;
        case IDM_EXIT:
            DestroyWindow(hWnd);
            return 0;
        case IDM_DELETE:
            if (OpenClipboard(hWnd)) {
                EmptyClipboard();
                CloseClipboard();
            }
            return 0;
        }
        break;

    case WM_DESTROY:
        ChangeClipboardChain(hWnd, NextViewer);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, message, wParam, lParam);
}

// Splits "/save FILE", "/open FILE" or "FILE" into the option and the file.
static LPSTR ParseCommandLine(LPSTR lpCmdLine, BOOL* lpbSave) {
    LPSTR lp;

    *lpbSave = FALSE;
    while (*lpCmdLine == ' ')
        lpCmdLine++;
    if (*lpCmdLine == '/' || *lpCmdLine == '-') {
        for (lp = lpCmdLine; *lp && *lp != ' '; lp++)
            ;
        if (*lp)
            *lp++ = '\0';
        *lpbSave = lstrcmpi(lpCmdLine + 1, "save") == 0 || lstrcmpi(lpCmdLine + 1, "s") == 0;
        lpCmdLine = lp;
        while (*lpCmdLine == ' ')
            lpCmdLine++;
    }
    for (lp = lpCmdLine + lstrlen(lpCmdLine); lp > lpCmdLine && lp[-1] == ' '; lp--)
        lp[-1] = '\0';
    return lpCmdLine;
}

static short ViewerMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine,
                        short nCmdShow) {
    WNDCLASS wc;
    MSG msg;
    HWND hWnd;
    BOOL bSave;
    LPSTR lpFile;

    Instance = hInstance;
    lpFile = ParseCommandLine(lpCmdLine, &bSave);
    // There is one clipboard and one viewer of it: a second start hands its file to the viewer
    // that runs and brings that one forward.
    if (hPrevInstance && (hWnd = FindWindow("Clipboard", NULL)) != 0) {
        if (*lpFile) {
            if (bSave)
                SaveClipboardFile(hWnd, lpFile);
            else
                LoadClipboardFile(hWnd, lpFile);
        }
        if (IsIconic(hWnd))
            ShowWindow(hWnd, SW_RESTORE);
        BringWindowToTop(hWnd);
        return 0;
    }
    {
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = ViewerProc;
        wc.cbClsExtra = 0;
        wc.cbWndExtra = 0;
        wc.hInstance = hInstance;
        wc.hIcon = LoadIcon(hInstance, "CLIPBRD");
        wc.hCursor = LoadCursor(NULL, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszMenuName = NULL;
        wc.lpszClassName = "Clipboard";
        RegisterClass(&wc);
    }

    hWnd = CreateWindow("Clipboard", "Clipboard Viewer", WS_OVERLAPPEDWINDOW, 120, 80, 400, 300,
                        NULL, MakeMenu(), hInstance, NULL);
    if (*lpFile) {
        if (bSave)
            SaveClipboardFile(hWnd, lpFile);
        else
            LoadClipboardFile(hWnd, lpFile);
    }
    ShowWindow(hWnd, nCmdShow);
    UpdateWindow(hWnd);

    while (GetMessage(&msg, NULL, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return (short)msg.wParam;
}

W16_MODULE_DEFINITION(.kind = W16_MODULE_TASK, .name = "CLIPBRD", .description = "Clipboard Viewer",
                      .heap_size = 0x2000, .stack_size = 0x2000, .win_main = ViewerMain)

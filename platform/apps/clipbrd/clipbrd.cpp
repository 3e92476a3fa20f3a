// The Clipboard Viewer: a window in the clipboard's viewer chain that shows what the clipboard
// holds (a DIB, a bitmap or text) and follows every change.
//
// Until the common dialogs exist, files go through the command line:
//   CLIPBRD.EXE                 shows the clipboard
//   CLIPBRD.EXE /save FILE      saves the clipboard as the clipboard file FILE, then shows it
//   CLIPBRD.EXE /open FILE      puts the contents of the clipboard file FILE on the clipboard
//   CLIPBRD.EXE FILE            the same as /open
// A start while the viewer runs acts on the running viewer's window.
#include <windows.h>
#include <w16/module.h>

#include "clipfile.h"

#define IDM_EXIT 100
#define IDM_DELETE 200

static HINSTANCE Instance;
static HWND NextViewer;

static HMENU MakeMenu(void) {
    HMENU hMenu = CreateMenu();
    HMENU hFile = CreatePopupMenu();
    HMENU hEdit = CreatePopupMenu();

    AppendMenu(hFile, MF_STRING, IDM_EXIT, "E&xit");
    AppendMenu(hEdit, MF_STRING, IDM_DELETE, "&Delete\tDel");
    AppendMenu(hMenu, MF_POPUP, hFile, "&File");
    AppendMenu(hMenu, MF_POPUP, hEdit, "&Edit");
    return hMenu;
}

// A packed DIB at the client area's top left corner, at its own size. The block comes from
// another program or a file: a DIB whose header, colours and rows do not fit in it is not drawn.
static void PaintDib(HDC hdc, HGLOBAL hDib) {
    DWORD dwSize = GlobalSize(hDib);
    LPBITMAPINFOHEADER lpbi = (LPBITMAPINFOHEADER)GlobalLock(hDib);
    DWORD dwHeader, dwColors, dwEntry, dwRow, dwWidth, dwHeight, dwBits;
    WORD wBitCount;

    if (!lpbi)
        return;
    if (dwSize >= sizeof(BITMAPCOREHEADER) && lpbi->biSize == sizeof(BITMAPCOREHEADER)) {
        LPBITMAPCOREHEADER lpbc = (LPBITMAPCOREHEADER)lpbi;
        dwHeader = sizeof(BITMAPCOREHEADER);
        dwWidth = lpbc->bcWidth;
        dwHeight = lpbc->bcHeight;
        wBitCount = lpbc->bcBitCount;
        dwColors = wBitCount <= 8 ? (1UL << wBitCount) : 0;
        dwEntry = sizeof(RGBTRIPLE);
    } else if (dwSize >= sizeof(BITMAPINFOHEADER) && lpbi->biSize == sizeof(BITMAPINFOHEADER) &&
               lpbi->biWidth > 0 && lpbi->biHeight > 0) {
        dwHeader = sizeof(BITMAPINFOHEADER);
        dwWidth = (DWORD)lpbi->biWidth;
        dwHeight = (DWORD)lpbi->biHeight;
        wBitCount = lpbi->biBitCount;
        dwColors = lpbi->biClrUsed ? lpbi->biClrUsed : wBitCount <= 8 ? (1UL << wBitCount) : 0;
        dwEntry = sizeof(RGBQUAD);
    } else {
        GlobalUnlock(hDib);
        return;
    }
    dwRow = ((dwWidth * wBitCount + 31) / 32) * 4;
    dwBits = dwRow * dwHeight;
    // Compressed rows are as long as the header says; the decoder checks them itself.
    if (dwHeader == sizeof(BITMAPINFOHEADER) && lpbi->biCompression != BI_RGB)
        dwBits = lpbi->biSizeImage;
    if (dwWidth == 0 || dwWidth > 0x7FFF || dwHeight == 0 || dwHeight > 0x7FFF || dwColors > 256 ||
        dwHeader + dwColors * dwEntry > dwSize || dwBits > dwSize - dwHeader - dwColors * dwEntry) {
        GlobalUnlock(hDib);
        return;
    }
    SetDIBitsToDevice(hdc, 0, 0, (short)dwWidth, (short)dwHeight, 0, 0, 0, (UINT)dwHeight,
                      (LPSTR)lpbi + dwHeader + dwColors * dwEntry, (LPBITMAPINFO)lpbi,
                      DIB_RGB_COLORS);
    GlobalUnlock(hDib);
}

static void PaintBitmap(HDC hdc, HBITMAP hBitmap) {
    BITMAP bm;
    HDC hdcMem;
    HBITMAP hOld;

    if (!GetObject(hBitmap, sizeof(BITMAP), &bm) || !(hdcMem = CreateCompatibleDC(hdc)))
        return;
    hOld = (HBITMAP)SelectObject(hdcMem, hBitmap);
    BitBlt(hdc, 0, 0, bm.bmWidth, bm.bmHeight, hdcMem, 0, 0, SRCCOPY);
    SelectObject(hdcMem, hOld);
    DeleteDC(hdcMem);
}

// Text up to its terminating zero, or to the end of its block when another program left none.
static void PaintText(HWND hWnd, HDC hdc, HGLOBAL hText) {
    DWORD dwSize = GlobalSize(hText);
    LPSTR lpText = (LPSTR)GlobalLock(hText);
    DWORD dwLength = 0;
    RECT rc;

    if (!lpText)
        return;
    while (dwLength < dwSize && dwLength < 0x7FFF && lpText[dwLength])
        dwLength++;
    GetClientRect(hWnd, &rc);
    DrawText(hdc, lpText, (short)dwLength, &rc,
             DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    GlobalUnlock(hText);
}

// The clipboard's picture when it has one, else its text; a format the viewer cannot show is
// named instead.
static void PaintClipboard(HWND hWnd, HDC hdc) {
    HANDLE hData;
    RECT rc;

    if (!OpenClipboard(hWnd))
        return;
    if ((hData = GetClipboardData(CF_DIB)) != 0)
        PaintDib(hdc, hData);
    else if ((hData = GetClipboardData(CF_BITMAP)) != 0)
        PaintBitmap(hdc, hData);
    else if ((hData = GetClipboardData(CF_TEXT)) != 0 ||
             (hData = GetClipboardData(CF_OEMTEXT)) != 0)
        PaintText(hWnd, hdc, hData);
    else if (CountClipboardFormats() > 0) {
        GetClientRect(hWnd, &rc);
        DrawText(hdc, "The clipboard holds data the viewer cannot show.", -1, &rc,
                 DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    }
    CloseClipboard();
}

static LRESULT CALLBACK ViewerProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    PAINTSTRUCT ps;

    switch (message) {
    case WM_CREATE:
        NextViewer = SetClipboardViewer(hWnd);
        return 0;

    case WM_DRAWCLIPBOARD:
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

    case WM_PAINT:
        BeginPaint(hWnd, &ps);
        PaintClipboard(hWnd, ps.hdc);
        EndPaint(hWnd, &ps);
        return 0;

    case WM_KEYDOWN:
        if (wParam == VK_DELETE)
            SendMessage(hWnd, WM_COMMAND, IDM_DELETE, 0);
        return 0;

    case WM_COMMAND:
        switch (wParam) {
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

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

// Where a packed DIB's parts lie in its block, once the block is known to hold them all.
typedef struct tagDIBLAYOUT {
    DWORD dwHeader; // header and colour table
    short nWidth;
    short nHeight;
} DIBLAYOUT;

// The block comes from another program or a file: a DIB whose header, colours and rows do not
// fit in it is not drawn. Returns the locked DIB, or NULL (and the block unlocked).
static LPBITMAPINFOHEADER LockDib(HGLOBAL hDib, DIBLAYOUT* lpLayout) {
    DWORD dwSize = GlobalSize(hDib);
    LPBITMAPINFOHEADER lpbi = (LPBITMAPINFOHEADER)GlobalLock(hDib);
    DWORD dwHeader, dwColors, dwEntry, dwRow, dwWidth, dwHeight, dwBits;
    WORD wBitCount;

    if (!lpbi)
        return NULL;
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
        return NULL;
    }
    dwRow = ((dwWidth * wBitCount + 31) / 32) * 4;
    dwBits = dwRow * dwHeight;
    // Compressed rows are as long as the header says; the decoder checks them itself.
    if (dwHeader == sizeof(BITMAPINFOHEADER) && lpbi->biCompression != BI_RGB)
        dwBits = lpbi->biSizeImage;
    if (dwWidth == 0 || dwWidth > 0x7FFF || dwHeight == 0 || dwHeight > 0x7FFF || dwColors > 256 ||
        dwHeader + dwColors * dwEntry > dwSize || dwBits > dwSize - dwHeader - dwColors * dwEntry) {
        GlobalUnlock(hDib);
        return NULL;
    }
    lpLayout->dwHeader = dwHeader + dwColors * dwEntry;
    lpLayout->nWidth = (short)dwWidth;
    lpLayout->nHeight = (short)dwHeight;
    return lpbi;
}

// What the clipboard shows, in the order the viewer prefers it.
typedef enum { SHOW_NOTHING, SHOW_DIB, SHOW_BITMAP, SHOW_PICTURE, SHOW_TEXT, SHOW_OTHER } SHOWN;

static SHOWN ShownFormat(HANDLE* lphData, UINT* lpuFormat) {
    static const UINT Preferred[] = {CF_DIB, CF_BITMAP, CF_METAFILEPICT, CF_TEXT, CF_OEMTEXT};
    static const SHOWN Shown[] = {SHOW_DIB, SHOW_BITMAP, SHOW_PICTURE, SHOW_TEXT, SHOW_TEXT};
    WORD i;

    for (i = 0; i < sizeof(Preferred) / sizeof(Preferred[0]); i++)
        if ((*lphData = GetClipboardData(Preferred[i])) != 0) {
            *lpuFormat = Preferred[i];
            return Shown[i];
        }
    return CountClipboardFormats() > 0 ? SHOW_OTHER : SHOW_NOTHING;
}

// A metafile picture's size on the screen: its extents for the scaling modes are in hundredths
// of a millimetre, for the others in the mode's own units; (0, 0) when the picture asks to fill
// whatever room it gets.
static void PictureSize(HDC hdc, const METAFILEPICT* lpmfp, LPPOINT lpSize) {
    POINT pt;
    short nSaved;

    lpSize->x = lpSize->y = 0;
    if (lpmfp->mm == MM_ISOTROPIC || lpmfp->mm == MM_ANISOTROPIC) {
        if (lpmfp->xExt > 0 && lpmfp->yExt > 0) {
            lpSize->x = (short)((LONG)lpmfp->xExt * GetDeviceCaps(hdc, LOGPIXELSX) / 2540);
            lpSize->y = (short)((LONG)lpmfp->yExt * GetDeviceCaps(hdc, LOGPIXELSY) / 2540);
        }
        return;
    }
    nSaved = SaveDC(hdc);
    SetMapMode(hdc, lpmfp->mm);
    pt.x = lpmfp->xExt;
    pt.y = lpmfp->yExt;
    LPtoDP(hdc, &pt, 1);
    RestoreDC(hdc, nSaved);
    lpSize->x = (short)(pt.x < 0 ? -pt.x : pt.x);
    lpSize->y = (short)(pt.y < 0 ? -pt.y : pt.y);
}

// The size of what the clipboard shows at its own scale, for the scroll bars; (0, 0) for what
// fits any window (text wraps at the window's width, a picture without extents fills it).
static void ContentSize(HWND hWnd, HDC hdc, short nWidth, LPPOINT lpSize) {
    HANDLE hData;
    UINT uFormat;
    DIBLAYOUT layout;
    BITMAP bm;
    LPMETAFILEPICT lpmfp;
    LPSTR lpText;
    DWORD dwLength;
    RECT rc;

    lpSize->x = lpSize->y = 0;
    if (!OpenClipboard(hWnd))
        return;
    switch (ShownFormat(&hData, &uFormat)) {
    case SHOW_DIB:
        if (LockDib(hData, &layout)) {
            lpSize->x = layout.nWidth;
            lpSize->y = layout.nHeight;
            GlobalUnlock(hData);
        }
        break;
    case SHOW_BITMAP:
        if (GetObject(hData, sizeof(BITMAP), &bm) == sizeof(BITMAP)) {
            lpSize->x = bm.bmWidth;
            lpSize->y = bm.bmHeight;
        }
        break;
    case SHOW_PICTURE:
        if (GlobalSize(hData) >= sizeof(METAFILEPICT) &&
            (lpmfp = (LPMETAFILEPICT)GlobalLock(hData)) != NULL) {
            PictureSize(hdc, lpmfp, lpSize);
            GlobalUnlock(hData);
        }
        break;
    case SHOW_TEXT:
        if ((lpText = (LPSTR)GlobalLock(hData)) != NULL) {
            for (dwLength = 0;
                 dwLength < GlobalSize(hData) && dwLength < 0x7FFF && lpText[dwLength]; dwLength++)
                ;
            SetRect(&rc, 0, 0, nWidth, 0);
            DrawText(hdc, lpText, (short)dwLength, &rc,
                     DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_CALCRECT);
            lpSize->y = (short)rc.bottom;
            GlobalUnlock(hData);
        }
        break;
    default:
        break;
    }
    CloseClipboard();
}

static void PaintDib(HDC hdc, HGLOBAL hDib) {
    DIBLAYOUT layout;
    LPBITMAPINFOHEADER lpbi = LockDib(hDib, &layout);

    if (!lpbi)
        return;
    SetDIBitsToDevice(hdc, 0, 0, layout.nWidth, layout.nHeight, 0, 0, 0, (UINT)layout.nHeight,
                      (LPSTR)lpbi + layout.dwHeader, (LPBITMAPINFO)lpbi, DIB_RGB_COLORS);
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

// A metafile picture at its own size, or filling the window when it names none.
static void PaintPicture(HWND hWnd, HDC hdc, HGLOBAL hPict) {
    LPMETAFILEPICT lpmfp;
    METAFILEPICT mfp;
    POINT size;
    RECT rc;
    DWORD dwOrg;
    short nSaved;

    if (GlobalSize(hPict) < sizeof(METAFILEPICT) || !(lpmfp = (LPMETAFILEPICT)GlobalLock(hPict)))
        return;
    mfp = *lpmfp;
    GlobalUnlock(hPict);
    PictureSize(hdc, &mfp, &size);
    GetClientRect(hWnd, &rc);
    if (size.x == 0 || size.y == 0) {
        size.x = (short)rc.right;
        size.y = (short)rc.bottom;
    }
    dwOrg = GetViewportOrg(hdc);
    nSaved = SaveDC(hdc);
    SetMapMode(hdc, mfp.mm);
    if (mfp.mm == MM_ISOTROPIC || mfp.mm == MM_ANISOTROPIC)
        SetViewportExt(hdc, size.x, size.y);
    SetViewportOrg(hdc, (short)LOWORD(dwOrg), (short)HIWORD(dwOrg));
    PlayMetaFile(hdc, mfp.hMF);
    RestoreDC(hdc, nSaved);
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
    rc.bottom = 0x7FFF;
    DrawText(hdc, lpText, (short)dwLength, &rc,
             DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    GlobalUnlock(hText);
}

// The clipboard's picture when it has one, else its text, from the scrolled-to place; a format
// the viewer cannot show is named instead.
static void PaintClipboard(HWND hWnd, HDC hdc) {
    HANDLE hData;
    UINT uFormat;
    RECT rc;

    if (!OpenClipboard(hWnd))
        return;
    SetViewportOrg(hdc, (short)-GetScrollPos(hWnd, SB_HORZ), (short)-GetScrollPos(hWnd, SB_VERT));
    switch (ShownFormat(&hData, &uFormat)) {
    case SHOW_DIB:
        PaintDib(hdc, hData);
        break;
    case SHOW_BITMAP:
        PaintBitmap(hdc, hData);
        break;
    case SHOW_PICTURE:
        PaintPicture(hWnd, hdc, hData);
        break;
    case SHOW_TEXT:
        PaintText(hWnd, hdc, hData);
        break;
    case SHOW_OTHER:
        GetClientRect(hWnd, &rc);
        DrawText(hdc, "The clipboard holds data the viewer cannot show.", -1, &rc,
                 DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
        break;
    case SHOW_NOTHING:
        break;
    }
    CloseClipboard();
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

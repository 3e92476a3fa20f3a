// Screen and window capture: what the display shows, copied into a device bitmap or a DIB.
#include "quillmar_internal.h"

// Clips the rectangle to the display before copying, so pixels off the screen are left out: on a
// 640-pixel-wide display, left -20 and right 700 become 0 and 640, a bitmap 640 wide. An empty
// rectangle gives NULL. The other captures here end in this copy; the caller deletes the bitmap.
HBITMAP _COPYSCREENTOBITMAP(LPRECT lpRect) {
    HDC hScrDC;
    HDC hMemDC;
    HBITMAP hBitmap;
    HBITMAP hOldBitmap;
    short nX, nY, nX2, nY2;
    short nWidth, nHeight;
    short xScrn, yScrn;

    if (IsRectEmpty(lpRect))
        return NULL;

    hScrDC = CreateDC("DISPLAY", NULL, NULL, NULL);
    hMemDC = CreateCompatibleDC(hScrDC);

    nX = lpRect->left;
    nY = lpRect->top;
    nX2 = lpRect->right;
    nY2 = lpRect->bottom;
    xScrn = GetDeviceCaps(hScrDC, HORZRES);
    yScrn = GetDeviceCaps(hScrDC, VERTRES);
    if (nX < 0)
        nX = 0;
    if (nY < 0)
        nY = 0;
    if (nX2 > xScrn)
        nX2 = xScrn;
    if (nY2 > yScrn)
        nY2 = yScrn;
    nWidth = (short)(nX2 - nX);
    nHeight = (short)(nY2 - nY);

    hBitmap = CreateCompatibleBitmap(hScrDC, nWidth, nHeight);
    hOldBitmap = (HBITMAP)SelectObject(hMemDC, hBitmap);
    BitBlt(hMemDC, 0, 0, nWidth, nHeight, hScrDC, nX, nY, SRCCOPY);
    // Selecting the old bitmap back hands over the filled one and takes it out of the memory DC,
    // so that it outlives the DC and can be selected elsewhere.
    hBitmap = (HBITMAP)SelectObject(hMemDC, hOldBitmap);

    DeleteDC(hScrDC);
    DeleteDC(hMemDC);
    return hBitmap;
}

HANDLE _COPYSCREENTODIB(LPRECT lpRect) {
    HBITMAP hBitmap;
    HPALETTE hPalette;
    HANDLE hDIB;

    hBitmap = _COPYSCREENTOBITMAP(lpRect);
    if (!hBitmap)
        return NULL;
    hPalette = _GETSYSTEMPALETTE();
    hDIB = _BITMAPTODIB(hBitmap, hPalette);
    // The palette and the bitmap were only needed for the conversion; the DIB handle is what the
    // caller gets and must free.
    DeleteObject(hPalette);
    DeleteObject(hBitmap);
    return hDIB;
}

// The screen rectangle of a window's area: the whole window, or its client area with both corners
// turned into screen coordinates.
static BOOL WindowAreaRect(HWND hWnd, WORD fPrintArea, LPRECT lpRect) {
    POINT pt1, pt2;

    switch (fPrintArea) {
    case PW_WINDOW:
    case PW_WHOLEWINDOW:
        GetWindowRect(hWnd, lpRect);
        return TRUE;
    case PW_CLIENT:
        GetClientRect(hWnd, lpRect);
        // GetClientRect measures from the client area's own corner, so a 300 by 200 client area
        // whose corner is at (50, 80) on the screen goes from (0, 0, 300, 200) to (50, 80, 350,
        // 280).
        pt1.x = lpRect->left;
        pt1.y = lpRect->top;
        pt2.x = lpRect->right;
        pt2.y = lpRect->bottom;
        ClientToScreen(hWnd, &pt1);
        ClientToScreen(hWnd, &pt2);
        lpRect->left = pt1.x;
        lpRect->top = pt1.y;
        lpRect->right = pt2.x;
        lpRect->bottom = pt2.y;
        return TRUE;
    default:
        return FALSE;
    }
}

HBITMAP _COPYWINDOWTOBITMAP(HWND hWnd, WORD fPrintArea) {
    RECT rect;

    // PW_WHOLEWINDOW is refused here, while _COPYWINDOWTODIB accepts it.
    if (!hWnd || fPrintArea == PW_WHOLEWINDOW)
        return NULL;
    if (!WindowAreaRect(hWnd, fPrintArea, &rect))
        return NULL;
    return _COPYSCREENTOBITMAP(&rect);
}

HANDLE _COPYWINDOWTODIB(HWND hWnd, WORD fPrintArea) {
    RECT rect;

    if (!hWnd)
        return NULL;
    if (!WindowAreaRect(hWnd, fPrintArea, &rect))
        return NULL;
    return _COPYSCREENTODIB(&rect);
}

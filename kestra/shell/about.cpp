// The About window: the program's picture in a small captioned pop-up. Its palette and DIB are
// made when the window is created and freed when it is destroyed.
#include "kestra.h"

static HWND AboutWindow;
static HPALETTE AboutPalette;
static HANDLE AboutDib;
static RECT AboutSourceRect;
static RECT AboutDestRect;

// One About window at a time: the palette and the picture exist once, so a second command
// brings the open window to the front instead of making one that would share them.
LRESULT OpenAboutWindow(HWND hWnd) {
    if (AboutWindow && IsWindow(AboutWindow)) {
        BringWindowToTop(AboutWindow);
        return 0;
    }
    AboutWindow = CreateWindow("AboutClass", "Kestra 1.03 ",
                               WS_POPUP | WS_BORDER | WS_SYSMENU | WS_DLGFRAME | WS_VISIBLE, 158,
                               80, 283, 300, hWnd, NULL, ProgramInstance, NULL);
    return 0;
}

LRESULT ABOUTPROC(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    PAINTSTRUCT ps;
    HBITMAP hBitmap;
    LPSTR lpDIB;
    short nWidth = 0;
    short nHeight = 0;
    HDC hDC;

    switch (message) {
    case WM_CREATE:
        AboutPalette = _GETSYSTEMPALETTE();
        hBitmap = LoadBitmap(ProgramInstance, "about");
        AboutDib = _BITMAPTODIB(hBitmap, AboutPalette);
        DeleteObject(hBitmap);
        // Without a picture the window shows its white background and reads nothing.
        if (AboutDib) {
            lpDIB = (LPSTR)GlobalLock(AboutDib);
            nHeight = (short)_DIBHEIGHT(lpDIB);
            nWidth = (short)_DIBWIDTH(lpDIB);
            GlobalUnlock(AboutDib);
        }
        SetRect(&AboutSourceRect, 0, 0, nWidth, nHeight);
        SetRect(&AboutDestRect, 0, 0, nWidth, nHeight);
        ShowWindow(hWnd, SW_SHOWNORMAL);
        break;

    case WM_PAINT:
        hDC = BeginPaint(hWnd, &ps);
        if (AboutDib)
            _PAINTDIB(hDC, &AboutDestRect, AboutDib, &AboutSourceRect, AboutPalette);
        EndPaint(hWnd, &ps);
        break;

    case WM_DESTROY:
        if (AboutDib)
            _DESTROYDIB(AboutDib);
        if (AboutPalette)
            DeleteObject(AboutPalette);
        AboutDib = NULL;
        AboutPalette = NULL;
        AboutWindow = NULL;
        return 0;
    }
    return DefWindowProc(hWnd, message, wParam, lParam);
}

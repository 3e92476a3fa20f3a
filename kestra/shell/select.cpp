// Rectangle selection: a modal drag with the mouse that shows an inverted frame and a live size
// label, and hands the finished rectangle back in screen coordinates. Everything it draws is
// inverted, so drawing the same frame again removes it and leaves the screen as it was.
#include "kestra.h"

static void NormalizeRect(LPRECT lpRect) {
    short nSwap;

    if (lpRect->right < lpRect->left) {
        nSwap = lpRect->right;
        lpRect->right = lpRect->left;
        lpRect->left = nSwap;
    }
    if (lpRect->bottom < lpRect->top) {
        nSwap = lpRect->bottom;
        lpRect->bottom = lpRect->top;
        lpRect->top = nSwap;
    }
}

// The pointer position of a mouse message, turned from the main window's client coordinates into
// screen coordinates.
static POINT MessagePoint(const MSG* lpMsg) {
    POINT pt;

    pt.x = (short)LOWORD(lpMsg->lParam);
    pt.y = (short)HIWORD(lpMsg->lParam);
    ClientToScreen(MainWindow, &pt);
    return pt;
}

void SelectScreenRectangle(LPRECT lpRect) {
    HDC hDC;
    HCURSOR hSavedCursor;
    MSG msg;
    RECT rcClip;
    POINT ptAnchor;
    POINT pt;
    BOOL fTracking = FALSE;

    // A release before any press ends the drag with the empty rectangle.
    SetRectEmpty(&rcClip);
    ptAnchor.x = 0;
    ptAnchor.y = 0;

    hDC = CreateDC("DISPLAY", NULL, NULL, NULL);
    hSavedCursor = SetCursor(LoadCursor(ProgramInstance, "invcross"));
    SetCapture(MainWindow);

    for (;;) {
        WaitMessage();
        if (!PeekMessage(&msg, NULL, WM_MOUSEFIRST, WM_MBUTTONDBLCLK, PM_REMOVE))
            continue;
        if (msg.message == WM_LBUTTONDOWN) {
            ptAnchor = MessagePoint(&msg);
            SetRect(&rcClip, ptAnchor.x, ptAnchor.y, ptAnchor.x, ptAnchor.y);
            NormalizeRect(&rcClip);
            ToggleSelectionFrame(hDC, &rcClip);
            fTracking = TRUE;
        }
        if (fTracking) {
            ToggleSelectionFrame(hDC, &rcClip);
            pt = MessagePoint(&msg);
            rcClip.left = ptAnchor.x;
            rcClip.top = ptAnchor.y;
            rcClip.right = pt.x;
            rcClip.bottom = pt.y;
            NormalizeRect(&rcClip);
            ToggleSelectionFrame(hDC, &rcClip);
        }
        if (msg.message == WM_LBUTTONUP) {
            ToggleSelectionFrame(hDC, &rcClip);
            SetCursor(hSavedCursor);
            break;
        }
    }

    ReleaseCapture();
    DeleteDC(hDC);
    CopyRect(lpRect, &rcClip);
}

void ToggleSelectionFrame(HDC hDC, LPRECT lpRect) {
    char szLabel[32];
    DWORD dwExtent;
    short cx, cy;
    short x, y;
    HDC hMemDC;
    HBITMAP hBitmap;
    HBITMAP hOldBitmap;

    if (IsRectEmpty(lpRect))
        return;

    // Four one-pixel strips, two of them running back from the far corner.
    PatBlt(hDC, lpRect->left, lpRect->top, lpRect->right - lpRect->left, 1, DSTINVERT);
    PatBlt(hDC, lpRect->left, lpRect->bottom, 1, lpRect->top - lpRect->bottom, DSTINVERT);
    PatBlt(hDC, lpRect->right - 1, lpRect->top, 1, lpRect->bottom - lpRect->top, DSTINVERT);
    PatBlt(hDC, lpRect->right, lpRect->bottom - 1, lpRect->left - lpRect->right, 1, DSTINVERT);

    wsprintf(szLabel, "%dx%d", lpRect->right - lpRect->left, lpRect->bottom - lpRect->top);
    dwExtent = GetTextExtent(hDC, szLabel, lstrlen(szLabel));
    cx = (short)LOWORD(dwExtent);
    cy = (short)HIWORD(dwExtent);
    x = (short)((short)(lpRect->right + lpRect->left - cx) / 2);
    y = (short)((short)(lpRect->bottom + lpRect->top - cy) / 2);

    hMemDC = CreateCompatibleDC(hDC);
    SetTextColor(hMemDC, RGB(255, 255, 255));
    SetBkColor(hMemDC, RGB(0, 0, 0));
    hBitmap = CreateBitmap(cx, cy, 1, 1, NULL);
    if (hBitmap) {
        hOldBitmap = (HBITMAP)SelectObject(hMemDC, hBitmap);
        ExtTextOut(hMemDC, 0, 0, 0, NULL, szLabel, lstrlen(szLabel), NULL);
        // Glyph pixels take the screen context's background colour (white) and invert the
        // screen; the cell's pixels take its text colour (black) and leave it alone.
        BitBlt(hDC, x, y, cx, cy, hMemDC, 0, 0, SRCINVERT);
        SelectObject(hMemDC, hOldBitmap);
        DeleteObject(hBitmap);
    }
    DeleteDC(hMemDC);
}

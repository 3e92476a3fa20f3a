// Painting: a rectangle of a DIB or of a device bitmap into a rectangle of any device context,
// pixel for pixel when both have the same size, stretched otherwise.
#include "quillmar_internal.h"

// The same-size test, in 16-bit arithmetic.
static BOOL SameSize(LPRECT lpDst, LPRECT lpSrc) {
    // The widths are compared without computing either: a source from 10 to 110 and a destination
    // from 50 to 150 give 110 - 150 + 50 = 10, the source's left edge, so they match. Position
    // plays no part.
    return (short)(lpSrc->right - lpDst->right + lpDst->left) == lpSrc->left &&
           (short)(lpDst->top - lpSrc->top + lpSrc->bottom) == lpDst->bottom;
}

// The DIB stays locked until GDI has drawn, since the header and pixel pointers both point into
// its block. The result is GDI's scan line count, so test it against zero, not TRUE.
BOOL _PAINTDIB(HDC hDC, LPRECT lpDCRect, HANDLE hDIB, LPRECT lpDIBRect, HPALETTE hPal) {
    LPSTR lpDIBHdr;
    LPSTR lpDIBBits;
    BOOL bResult;
    HPALETTE hOldPal = NULL;
    WORD wDIBHeight;

    if (!hDIB)
        return FALSE;
    lpDIBHdr = (LPSTR)GlobalLock(hDIB);
    if (!lpDIBHdr)
        return FALSE;
    lpDIBBits = _FINDDIBBITS(lpDIBHdr);

    if (hPal) {
        // TRUE selects it as a background palette, so realizing it maps to colours the display
        // already has instead of replacing them.
        hOldPal = SelectPalette(hDC, hPal, TRUE);
        RealizePalette(hDC);
    }
    SetStretchBltMode(hDC, COLORONCOLOR);

    if (SameSize(lpDCRect, lpDIBRect)) {
        wDIBHeight = (WORD)_DIBHEIGHT(lpDIBHdr);
        // The source y counts up from the bottom row of a bottom-up DIB, so the rectangle is
        // flipped: with height 200 and bottom 50 the copy starts at 150.
        bResult = SetDIBitsToDevice(hDC, lpDCRect->left, lpDCRect->top, RECTWIDTH(lpDCRect),
                                    RECTHEIGHT(lpDCRect), lpDIBRect->left,
                                    (short)(wDIBHeight - lpDIBRect->bottom), 0, wDIBHeight,
                                    lpDIBBits, (LPBITMAPINFO)lpDIBHdr, DIB_RGB_COLORS);
    } else {
        bResult = StretchDIBits(hDC, lpDCRect->left, lpDCRect->top, RECTWIDTH(lpDCRect),
                                RECTHEIGHT(lpDCRect), lpDIBRect->left, lpDIBRect->top,
                                RECTWIDTH(lpDIBRect), RECTHEIGHT(lpDIBRect), lpDIBBits,
                                (LPBITMAPINFO)lpDIBHdr, DIB_RGB_COLORS, SRCCOPY);
    }

    GlobalUnlock(hDIB);
    if (hOldPal)
        SelectPalette(hDC, hOldPal, FALSE);
    return bResult;
}

BOOL _PAINTBITMAP(HDC hDC, LPRECT lpDCRect, HBITMAP hDDB, LPRECT lpDDBRect, HPALETTE hPal) {
    HDC hMemDC;
    HBITMAP hOldBitmap;
    HPALETTE hOldPal1 = NULL;
    HPALETTE hOldPal2 = NULL;
    BOOL bSuccess;

    hMemDC = CreateCompatibleDC(hDC);
    if (!hMemDC)
        return FALSE;
    if (hPal) {
        // Both contexts get the palette so that pixel values mean the same colours on either side
        // of the blit.
        hOldPal1 = SelectPalette(hMemDC, hPal, TRUE);
        hOldPal2 = SelectPalette(hDC, hPal, TRUE);
        RealizePalette(hDC);
    }
    hOldBitmap = (HBITMAP)SelectObject(hMemDC, hDDB);
    SetStretchBltMode(hDC, COLORONCOLOR);

    if (SameSize(lpDCRect, lpDDBRect))
        bSuccess = BitBlt(hDC, lpDCRect->left, lpDCRect->top, RECTWIDTH(lpDCRect),
                          RECTHEIGHT(lpDCRect), hMemDC, lpDDBRect->left, lpDDBRect->top, SRCCOPY);
    else
        bSuccess = StretchBlt(hDC, lpDCRect->left, lpDCRect->top, RECTWIDTH(lpDCRect),
                              RECTHEIGHT(lpDCRect), hMemDC, lpDDBRect->left, lpDDBRect->top,
                              RECTWIDTH(lpDDBRect), RECTHEIGHT(lpDDBRect), SRCCOPY);

    // The caller's bitmap must leave the memory context before DeleteDC, and it remains the
    // caller's to free.
    if (hOldBitmap)
        SelectObject(hMemDC, hOldBitmap);
    if (hOldPal1)
        SelectPalette(hMemDC, hOldPal1, FALSE);
    if (hOldPal2)
        SelectPalette(hDC, hOldPal2, FALSE);
    DeleteDC(hMemDC);
    return bSuccess;
}

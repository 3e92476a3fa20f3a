// Conversions between device bitmaps and DIBs, and the change of a picture's format. Every
// conversion goes through the display's context, so the display driver does the colour mapping.
#include "../quillmar_internal.h"

// Rounds a device's colour depth up to a depth that a DIB made here can have: 3 bits become 4, and
// 16 or 32 become 24, which needs no colour table.
static WORD MapBitCount(WORD wBits) {
    if (wBits <= 1)
        return 1;
    if (wBits <= 4)
        return 4;
    if (wBits <= 8)
        return 8;
    return 24;
}

// A biClrUsed of 0 stands for the full colour table of the bit count, and a biSizeImage of 0 lets
// the callers see whether GetDIBits has filled the size in.
static void FillHeader(LPBITMAPINFOHEADER lpbi, LONG lWidth, LONG lHeight, WORD wBitCount,
                       DWORD dwCompression) {
    lpbi->biSize = sizeof(BITMAPINFOHEADER);
    lpbi->biWidth = lWidth;
    lpbi->biHeight = lHeight;
    lpbi->biPlanes = 1;
    lpbi->biBitCount = wBitCount;
    lpbi->biCompression = dwCompression;
    lpbi->biSizeImage = 0;
    lpbi->biXPelsPerMeter = 0;
    lpbi->biYPelsPerMeter = 0;
    lpbi->biClrUsed = 0;
    lpbi->biClrImportant = 0;
}

// Calls GetDIBits twice: first without a buffer, to have the header completed, then into a block
// enlarged to hold the pixels. The caller owns the returned handle and keeps its bitmap and
// palette; without a palette the stock one serves.
HANDLE _BITMAPTODIB(HBITMAP hBitmap, HPALETTE hPal) {
    BITMAP bm;
    BITMAPINFOHEADER bi;
    LPBITMAPINFOHEADER lpbi;
    DWORD dwLen;
    HANDLE hDIB;
    HANDLE h;
    HDC hDC;
    HPALETTE hOldPal;

    if (!hBitmap)
        return NULL;
    if (!GetObject(hBitmap, sizeof(bm), (LPSTR)&bm))
        return NULL;
    if (!hPal)
        hPal = (HPALETTE)GetStockObject(DEFAULT_PALETTE);

    FillHeader(&bi, (LONG)bm.bmWidth, (LONG)bm.bmHeight,
               MapBitCount((WORD)(bm.bmPlanes * bm.bmBitsPixel)), BI_RGB);
    dwLen = bi.biSize + _PALETTESIZE((LPSTR)&bi);

    hDC = GetDC(NULL);
    hOldPal = SelectPalette(hDC, hPal, FALSE);
    RealizePalette(hDC);

    hDIB = GlobalAlloc(GHND, dwLen);
    if (!hDIB)
        goto Fail;
    lpbi = (LPBITMAPINFOHEADER)GlobalLock(hDIB);
    *lpbi = bi;
    GetDIBits(hDC, hBitmap, 0, (WORD)bi.biHeight, NULL, (LPBITMAPINFO)lpbi, DIB_RGB_COLORS);
    // The completed header is copied out while the block is locked, because the sizes are still
    // needed after the unlock and the reallocation may move the block.
    bi = *lpbi;
    GlobalUnlock(hDIB);

    // When the driver leaves the size at 0 it is worked out from rows padded to 4 bytes: 101
    // pixels of 24 bits take 303 bytes, padded to 304, so 50 rows need 15200.
    if (bi.biSizeImage == 0)
        bi.biSizeImage = WIDTHBYTES((DWORD)bi.biWidth * bi.biBitCount) * (DWORD)bi.biHeight;
    dwLen = bi.biSize + _PALETTESIZE((LPSTR)&bi) + bi.biSizeImage;
    // The result goes to a separate variable because a failed reallocation leaves the old block
    // allocated, and Fail must still have its handle to free it.
    h = GlobalReAlloc(hDIB, dwLen, 0);
    if (!h)
        goto Fail;
    hDIB = h;

    lpbi = (LPBITMAPINFOHEADER)GlobalLock(hDIB);
    if (!GetDIBits(hDC, hBitmap, 0, (WORD)bi.biHeight,
                   (LPSTR)lpbi + (WORD)lpbi->biSize + _PALETTESIZE((LPSTR)lpbi), (LPBITMAPINFO)lpbi,
                   DIB_RGB_COLORS)) {
        GlobalUnlock(hDIB);
        goto Fail;
    }
    GlobalUnlock(hDIB);

    // The old palette goes back before the DC is released, which leaves the caller free to delete
    // hPal as soon as this returns.
    SelectPalette(hDC, hOldPal, TRUE);
    RealizePalette(hDC);
    ReleaseDC(NULL, hDC);
    return hDIB;

Fail:
    if (hDIB)
        GlobalFree(hDIB);
    SelectPalette(hDC, hOldPal, TRUE);
    RealizePalette(hDC);
    ReleaseDC(NULL, hDC);
    return NULL;
}

// Makes a bitmap in the display's own format, so its depth is the screen's and not the DIB's. The
// DIB is only locked and read, and the caller deletes the bitmap.
HBITMAP _DIBTOBITMAP(HANDLE hDIB, HPALETTE hPal) {
    LPSTR lpDIBHdr;
    LPSTR lpDIBBits;
    HBITMAP hBitmap;
    HDC hDC;
    HPALETTE hOldPal = NULL;

    if (!hDIB)
        return NULL;
    lpDIBHdr = (LPSTR)GlobalLock(hDIB);
    if (!lpDIBHdr)
        return NULL;
    lpDIBBits = _FINDDIBBITS(lpDIBHdr);

    hDC = GetDC(NULL);
    if (!hDC) {
        GlobalUnlock(hDIB);
        return NULL;
    }
    // The palette has to be selected and realized before CreateDIBitmap, which matches the DIB's
    // colours through it. Without hPal the DC keeps its own, and hOldPal stays NULL so that
    // nothing is put back.
    if (hPal)
        hOldPal = SelectPalette(hDC, hPal, FALSE);
    RealizePalette(hDC);

    hBitmap = CreateDIBitmap(hDC, (LPBITMAPINFOHEADER)lpDIBHdr, CBM_INIT, lpDIBBits,
                             (LPBITMAPINFO)lpDIBHdr, DIB_RGB_COLORS);

    if (hOldPal)
        SelectPalette(hDC, hOldPal, FALSE);
    ReleaseDC(NULL, hDC);
    GlobalUnlock(hDIB);
    return hBitmap;
}

// Returns an unlocked block with its header filled in and room for the table and pixels, but no
// pixels yet: the callers read those with their own palette selected. hBitmap is consulted only
// for an uncompressed format.
HANDLE AllocDibForBitmap(BITMAPINFOHEADER bi, HBITMAP hBitmap) {
    LPBITMAPINFOHEADER lpbi;
    HANDLE hDIB;
    HANDLE h;
    HDC hDC;
    DWORD dwLen;

    dwLen = bi.biSize + _PALETTESIZE((LPSTR)&bi);
    hDIB = GlobalAlloc(GHND, dwLen);
    if (!hDIB)
        return NULL;
    lpbi = (LPBITMAPINFOHEADER)GlobalLock(hDIB);
    *lpbi = bi;

    // For 100 by 50 pixels the room comes to 50 * (2 * 100 + 2) + 2 = 10102 bytes.
    if (bi.biCompression == BI_RLE8 || bi.biCompression == BI_RLE4) {
        // A compressed picture's size is known once it is encoded, with the palette the caller
        // selects for it: the block is made for the longest encoding (every pixel a run of its
        // own, every row ended), GetDIBits writes the size it took, and FitCompressedDib cuts
        // the block to it. Sizing it by a first encoding would encode the picture twice.
        lpbi->biSizeImage = (DWORD)bi.biHeight * (2 * (DWORD)bi.biWidth + 2) + 2;
    } else {
        hDC = GetDC(NULL);
        GetDIBits(hDC, hBitmap, 0, (WORD)bi.biHeight, NULL, (LPBITMAPINFO)lpbi, DIB_RGB_COLORS);
        ReleaseDC(NULL, hDC);
    }

    if (lpbi->biSizeImage == 0)
        lpbi->biSizeImage =
            WIDTHBYTES((DWORD)lpbi->biWidth * lpbi->biBitCount) * (DWORD)lpbi->biHeight;
    // The length is added up before the unlock, after which lpbi may no longer point at the block.
    dwLen = lpbi->biSizeImage + lpbi->biSize + _PALETTESIZE((LPSTR)&bi);
    GlobalUnlock(hDIB);

    h = GlobalReAlloc(hDIB, dwLen, 0);
    if (!h) {
        GlobalFree(hDIB);
        return NULL;
    }
    return h;
}

// A compressed DIB's block, made for its longest encoding, cut to the encoding it holds.
static HANDLE FitCompressedDib(HANDLE hDIB) {
    LPBITMAPINFOHEADER lpbi = (LPBITMAPINFOHEADER)GlobalLock(hDIB);
    DWORD dwSize;
    HANDLE h;

    if (!lpbi)
        return hDIB;
    // An uncompressed DIB gets 0 here and so comes back unchanged. If the cut itself fails, the
    // larger block is still whole and is returned, so the caller always has a handle to use.
    dwSize = (lpbi->biCompression == BI_RLE8 || lpbi->biCompression == BI_RLE4)
                 ? PackedDibSize(lpbi)
                 : 0;
    GlobalUnlock(hDIB);
    if (!dwSize || dwSize >= GlobalSize(hDIB))
        return hDIB;
    h = GlobalReAlloc(hDIB, dwSize, 0);
    return h ? h : hDIB;
}

// The target formats a format change accepts; the result's bit count goes to *lpwResultBits, or
// FALSE for a pair that is refused. A bit count of 0 keeps the source's (wOwnBits), which a
// bitmap does not have (0 is then passed).
static BOOL TargetFormat(WORD wBitCount, DWORD dwCompression, WORD wOwnBits, BOOL fFromDib,
                         LPWORD lpwResultBits) {
    switch (wBitCount) {
    // With a bit count of 0, run-length coding fixes the depth: BI_RLE8 on a bitmap gives 8, but
    // on a 4-bit DIB it is refused, since that would change the depth the caller asked to keep.
    case 0:
        if (dwCompression == BI_RGB && fFromDib) {
            *lpwResultBits = wOwnBits;
            return TRUE;
        }
        if (dwCompression == BI_RLE8 && (!fFromDib || wOwnBits == 8)) {
            *lpwResultBits = 8;
            return TRUE;
        }
        if (dwCompression == BI_RLE4 && (!fFromDib || wOwnBits == 4)) {
            *lpwResultBits = 4;
            return TRUE;
        }
        return FALSE;
    // The result is stored even when the compression is then refused, as for 24 with BI_RLE8, so
    // it counts only when TRUE is returned.
    case 1:
    case 24:
        *lpwResultBits = wBitCount;
        return dwCompression == BI_RGB;
    case 4:
        *lpwResultBits = 4;
        return dwCompression == BI_RGB || dwCompression == BI_RLE4;
    case 8:
        *lpwResultBits = 8;
        return dwCompression == BI_RGB || dwCompression == BI_RLE8;
    default:
        return FALSE;
    }
}

// Draws the DIB into a device bitmap and reads it back in the new format, so colours the display
// cannot hold are lost on the way. The source DIB is left as it was, and the caller owns both
// handles afterwards.
HANDLE _CHANGEDIBFORMAT(HANDLE hDIB, WORD wBitCount, DWORD dwCompression) {
    LPBITMAPINFOHEADER lpbi;
    BITMAPINFOHEADER bi;
    BITMAP bm;
    HBITMAP hBitmap;
    HPALETTE hPal;
    HPALETTE hOldPal;
    HANDLE hNewDIB;
    HDC hDC;
    WORD wOwnBits;
    WORD wNewBits;

    if (!hDIB)
        return NULL;
    lpbi = (LPBITMAPINFOHEADER)GlobalLock(hDIB);
    if (!lpbi)
        return NULL;
    wOwnBits = lpbi->biBitCount;
    GlobalUnlock(hDIB);
    if (!TargetFormat(wBitCount, dwCompression, wOwnBits, TRUE, &wNewBits))
        return NULL;

    hPal = _CREATEDIBPALETTE(hDIB);
    if (!hPal)
        return NULL;
    hBitmap = _DIBTOBITMAP(hDIB, hPal);
    if (!hBitmap) {
        DeleteObject(hPal);
        return NULL;
    }

    GetObject(hBitmap, sizeof(bm), (LPSTR)&bm);
    // The size comes from the bitmap, whose height is positive, so the new DIB is stored
    // bottom-up.
    FillHeader(&bi, (LONG)bm.bmWidth, (LONG)bm.bmHeight, wNewBits, dwCompression);
    hNewDIB = AllocDibForBitmap(bi, hBitmap);
    if (!hNewDIB) {
        DeleteObject(hBitmap);
        DeleteObject(hPal);
        return NULL;
    }

    lpbi = (LPBITMAPINFOHEADER)GlobalLock(hNewDIB);
    hDC = GetDC(NULL);
    // The same palette that made the bitmap is selected to read it, so that its pixel values turn
    // back into the colours they came from.
    hOldPal = SelectPalette(hDC, hPal, FALSE);
    RealizePalette(hDC);
    if (!GetDIBits(hDC, hBitmap, 0, (WORD)lpbi->biHeight, _FINDDIBBITS((LPSTR)lpbi),
                   (LPBITMAPINFO)lpbi, DIB_RGB_COLORS)) {
        GlobalUnlock(hNewDIB);
        GlobalFree(hNewDIB);
        // NULL carries the failure past the cleanup below, which both outcomes share, and skips
        // the unlock and the fitting.
        hNewDIB = NULL;
    }
    SelectPalette(hDC, hOldPal, TRUE);
    RealizePalette(hDC);
    ReleaseDC(NULL, hDC);
    if (hNewDIB) {
        // The lock is dropped first because FitCompressedDib takes its own and may reallocate the
        // block.
        GlobalUnlock(hNewDIB);
        hNewDIB = FitCompressedDib(hNewDIB);
    }
    DeleteObject(hBitmap);
    DeleteObject(hPal);
    return hNewDIB;
}

// Works as _CHANGEDIBFORMAT does from the point where the bitmap exists, but the bitmap and
// palette belong to the caller and are not deleted.
HANDLE _CHANGEBITMAPFORMAT(HBITMAP hBitmap, WORD wBitCount, DWORD dwCompression, HPALETTE hPal) {
    LPBITMAPINFOHEADER lpbi;
    BITMAPINFOHEADER bi;
    BITMAP bm;
    HANDLE hNewDIB;
    HPALETTE hOldPal = NULL;
    HDC hDC;
    WORD wNewBits;

    if (!hBitmap)
        return NULL;
    // A bitmap passes no depth of its own, so a bit count of 0 with BI_RGB is refused here, though
    // a DIB may ask for it.
    if (!TargetFormat(wBitCount, dwCompression, 0, FALSE, &wNewBits))
        return NULL;
    if (!GetObject(hBitmap, sizeof(bm), (LPSTR)&bm))
        return NULL;
    FillHeader(&bi, (LONG)bm.bmWidth, (LONG)bm.bmHeight, wNewBits, dwCompression);
    hNewDIB = AllocDibForBitmap(bi, hBitmap);
    if (!hNewDIB)
        return NULL;

    lpbi = (LPBITMAPINFOHEADER)GlobalLock(hNewDIB);
    hDC = GetDC(NULL);
    if (hPal) {
        hOldPal = SelectPalette(hDC, hPal, FALSE);
        RealizePalette(hDC);
    }
    if (!GetDIBits(hDC, hBitmap, 0, (WORD)lpbi->biHeight, _FINDDIBBITS((LPSTR)lpbi),
                   (LPBITMAPINFO)lpbi, DIB_RGB_COLORS)) {
        GlobalUnlock(hNewDIB);
        GlobalFree(hNewDIB);
        hNewDIB = NULL;
    }
    // Only a palette selected above is put back, and this happens on failure too, before the DC is
    // released.
    if (hOldPal) {
        SelectPalette(hDC, hOldPal, TRUE);
        RealizePalette(hDC);
    }
    ReleaseDC(NULL, hDC);
    if (hNewDIB) {
        GlobalUnlock(hNewDIB);
        hNewDIB = FitCompressedDib(hNewDIB);
    }
    return hNewDIB;
}

// The DIB memory model: a DIB handle is a movable global block holding one packed DIB (header,
// colour table, pixel rows bottom-up). The queries take a pointer into a block the caller has
// locked.
#include "../quillmar_internal.h"

HANDLE _CREATEDIB(DWORD dwWidth, DWORD dwHeight, WORD wBitCount) {
    BITMAPINFOHEADER bi;
    LPBITMAPINFOHEADER lpbi;
    DWORD dwLen;
    HANDLE hDIB;
    unsigned long long qwLen;

    if (wBitCount <= 1)
        wBitCount = 1;
    else if (wBitCount <= 4)
        wBitCount = 4;
    else if (wBitCount <= 8)
        wBitCount = 8;
    else if (wBitCount <= 24)
        wBitCount = 24;
    else
        wBitCount = 4;

    bi.biSize = sizeof(BITMAPINFOHEADER);
    bi.biWidth = (LONG)dwWidth;
    bi.biHeight = (LONG)dwHeight;
    bi.biPlanes = 1;
    bi.biBitCount = wBitCount;
    bi.biCompression = BI_RGB;
    bi.biSizeImage = 0;
    bi.biXPelsPerMeter = 0;
    bi.biYPelsPerMeter = 0;
    bi.biClrUsed = 0;
    bi.biClrImportant = 0;

    // A size that does not fit in 32 bits would wrap into a block smaller than its header says.
    qwLen = (unsigned long long)bi.biSize + _PALETTESIZE((LPSTR)&bi) +
            (unsigned long long)WIDTHBYTES((unsigned long long)dwWidth * wBitCount) * dwHeight;
    if (qwLen > 0xFFFFFFFFull || (unsigned long long)dwWidth * wBitCount > 0xFFFFFFFFull)
        return NULL;
    dwLen = (DWORD)qwLen;

    hDIB = GlobalAlloc(GHND, dwLen);
    if (!hDIB)
        return NULL;
    lpbi = (LPBITMAPINFOHEADER)GlobalLock(hDIB);
    *lpbi = bi;
    GlobalUnlock(hDIB);
    return hDIB;
}

// The bytes a packed DIB with a Windows header occupies: header, colour table and pixels, its rows
// counted whichever way they run. 0 when the header describes no picture that fits in 32 bits. A
// compressed picture's pixels are the size its header gives.
DWORD PackedDibSize(LPBITMAPINFOHEADER lpbi) {
    unsigned long long qwRows, qwRowBytes, qwPixels, qwTotal;

    if (!IS_WIN30_DIB(lpbi) || lpbi->biWidth <= 0 || lpbi->biHeight == 0)
        return 0;
    qwRows = lpbi->biHeight < 0 ? 0ull - (unsigned long long)(long long)lpbi->biHeight
                                : (unsigned long long)lpbi->biHeight;
    if (lpbi->biCompression == BI_RLE8 || lpbi->biCompression == BI_RLE4)
        qwPixels = lpbi->biSizeImage;
    else {
        qwRowBytes = (((unsigned long long)lpbi->biWidth * lpbi->biBitCount + 31) & ~31ull) >> 3;
        qwPixels = qwRowBytes * qwRows;
    }
    qwTotal = lpbi->biSize + _PALETTESIZE((LPSTR)lpbi) + qwPixels;
    return qwTotal > 0xFFFFFFFFull ? 0 : (DWORD)qwTotal;
}

// Whether the block of a DIB holds every byte its header promises.
BOOL DibFitsBlock(HANDLE hDIB, LPBITMAPINFOHEADER lpbi) {
    DWORD dwSize = PackedDibSize(lpbi);

    return dwSize != 0 && dwSize <= GlobalSize(hDIB);
}

WORD _DESTROYDIB(HANDLE hDIB) {
    GlobalFree(hDIB);
    return 0;
}

LPSTR _FINDDIBBITS(LPSTR lpDIB) {
    // The offset of the pixels is a 16-bit sum, as on a far pointer within the block's segment.
    return lpDIB + (WORD)(*(LPWORD)lpDIB + _PALETTESIZE(lpDIB));
}

DWORD _DIBWIDTH(LPSTR lpDIB) {
    if (IS_WIN30_DIB(lpDIB))
        return (DWORD)((LPBITMAPINFOHEADER)lpDIB)->biWidth;
    return (DWORD)(LONG)(short)((LPBITMAPCOREHEADER)lpDIB)->bcWidth;
}

DWORD _DIBHEIGHT(LPSTR lpDIB) {
    if (IS_WIN30_DIB(lpDIB))
        return (DWORD)((LPBITMAPINFOHEADER)lpDIB)->biHeight;
    return (DWORD)(LONG)(short)((LPBITMAPCOREHEADER)lpDIB)->bcHeight;
}

WORD _PALETTESIZE(LPSTR lpDIB) {
    if (IS_WIN30_DIB(lpDIB))
        return (WORD)(_DIBNUMCOLORS(lpDIB) * sizeof(RGBQUAD));
    return (WORD)(_DIBNUMCOLORS(lpDIB) * sizeof(RGBTRIPLE));
}

WORD _DIBNUMCOLORS(LPSTR lpDIB) {
    WORD wBitCount;

    if (IS_WIN30_DIB(lpDIB)) {
        DWORD dwClrUsed = ((LPBITMAPINFOHEADER)lpDIB)->biClrUsed;
        if (dwClrUsed != 0)
            return (WORD)dwClrUsed;
        wBitCount = ((LPBITMAPINFOHEADER)lpDIB)->biBitCount;
    } else {
        wBitCount = ((LPBITMAPCOREHEADER)lpDIB)->bcBitCount;
    }
    switch (wBitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

// Palettes: a logical palette from a DIB's colour table or from the display's system palette.
#include "../quillmar_internal.h"

// The logical palette block: LOGPALETTE holds one entry already, so the block has room for one
// entry more than it uses.
static HANDLE AllocLogPalette(WORD wEntries) {
    HANDLE hLogPal = GlobalAlloc(GHND, sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * (DWORD)wEntries);
    LPLOGPALETTE lpPal;

    if (!hLogPal)
        return NULL;
    lpPal = (LPLOGPALETTE)GlobalLock(hLogPal);
    lpPal->palVersion = 0x300;
    lpPal->palNumEntries = wEntries;
    GlobalUnlock(hLogPal);
    return hLogPal;
}

HPALETTE _CREATEDIBPALETTE(HANDLE hDIB) {
    LPSTR lpbi;
    LPLOGPALETTE lpPal;
    HANDLE hLogPal;
    HPALETTE hPal;
    WORD wNumColors;
    WORD i;
    BOOL bWinStyleDIB;
    LPBYTE lpColors;

    if (!hDIB)
        return NULL;
    lpbi = (LPSTR)GlobalLock(hDIB);
    if (!lpbi)
        return NULL;
    wNumColors = _DIBNUMCOLORS(lpbi);
    if (wNumColors == 0) {
        GlobalUnlock(hDIB);
        return NULL;
    }
    hLogPal = AllocLogPalette(wNumColors);
    if (!hLogPal) {
        GlobalUnlock(hDIB);
        return NULL;
    }

    lpPal = (LPLOGPALETTE)GlobalLock(hLogPal);
    bWinStyleDIB = IS_WIN30_DIB(lpbi);
    lpColors = (LPBYTE)lpbi + *(LPWORD)lpbi;
    for (i = 0; i < wNumColors; i++) {
        // RGBQUAD and RGBTRIPLE both keep blue, green, red in that order.
        LPBYTE lpEntry = lpColors + (DWORD)i * (bWinStyleDIB ? sizeof(RGBQUAD) : sizeof(RGBTRIPLE));
        lpPal->palPalEntry[i].peRed = lpEntry[2];
        lpPal->palPalEntry[i].peGreen = lpEntry[1];
        lpPal->palPalEntry[i].peBlue = lpEntry[0];
        lpPal->palPalEntry[i].peFlags = 0;
    }
    hPal = CreatePalette(lpPal);

    GlobalUnlock(hLogPal);
    GlobalFree(hLogPal);
    GlobalUnlock(hDIB);
    return hPal;
}

WORD _PALENTRIESONDEVICE(HDC hDC) {
    short nColors;

    nColors = GetDeviceCaps(hDC, SIZEPALETTE);
    if (!nColors)
        nColors = GetDeviceCaps(hDC, NUMCOLORS);
    if (!nColors)
        AssertionFailed("nColors", "dibutil", 787);
    // A device of more than 256 colours reports -1; its palette is taken as 256 entries.
    if (nColors < 0)
        nColors = 256;
    return (WORD)nColors;
}

HPALETTE _GETSYSTEMPALETTE(void) {
    HDC hDC;
    HANDLE hLogPal;
    LPLOGPALETTE lpLogPal;
    HPALETTE hPal;
    WORD nColors;

    hDC = GetDC(NULL);
    if (!hDC)
        return NULL;
    nColors = _PALENTRIESONDEVICE(hDC);
    hLogPal = AllocLogPalette(nColors);
    if (!hLogPal) {
        ReleaseDC(NULL, hDC);
        return NULL;
    }
    lpLogPal = (LPLOGPALETTE)GlobalLock(hLogPal);
    GetSystemPaletteEntries(hDC, 0, nColors, lpLogPal->palPalEntry);
    hPal = CreatePalette(lpLogPal);
    GlobalUnlock(hLogPal);
    GlobalFree(hLogPal);
    ReleaseDC(NULL, hDC);
    return hPal;
}

// What the Clipboard Viewer shows of the clipboard: see clipshow.h.
#include "clipshow.h"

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

void ContentSize(HWND hWnd, HDC hdc, short nWidth, LPPOINT lpSize) {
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

void PaintClipboard(HWND hWnd, HDC hdc) {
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

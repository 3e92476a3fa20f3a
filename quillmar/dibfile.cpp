// DIB files: BMP files read into DIB handles and DIB handles written as BMP files, in chunks of at
// most 32767 bytes so that pictures larger than 64 KB pass through the 16-bit file calls.
#include "quillmar_internal.h"

#define MAX_CHUNK 32767

HANDLE _LOADDIB(LPSTR lpFileName) {
    HANDLE hDIB;
    HFILE hFile;
    OFSTRUCT ofs;

    SetCursor(LoadCursor(NULL, IDC_WAIT));
    hFile = OpenFile(lpFileName, &ofs, OF_READ);
    if (hFile == HFILE_ERROR) {
        _DIBERROR(ERR_FILENOTFOUND);
        SetCursor(LoadCursor(NULL, IDC_ARROW));
        return NULL;
    }
    hDIB = LoadPackedDib(hFile);
    _lclose(hFile);
    SetCursor(LoadCursor(NULL, IDC_ARROW));
    return hDIB;
}

// Whether a Windows header describes a picture that can be held and drawn: a 40-byte header, a
// format the DIB functions take, sizes that fit in 32 bits and an uncompressed pixel part that
// holds every row. A damaged file is refused here
// rather than handed on with a header that promises more bytes than the block has.
static BOOL HeaderIsSound(LPBITMAPINFOHEADER lpbi, WORD nNumColors) {
    unsigned long long qwRowBits;
    unsigned long long qwTotal;

    if (lpbi->biSize != sizeof(BITMAPINFOHEADER))
        return FALSE;
    if (lpbi->biWidth <= 0 || lpbi->biHeight <= 0 || lpbi->biPlanes != 1)
        return FALSE;
    if (lpbi->biBitCount != 1 && lpbi->biBitCount != 4 && lpbi->biBitCount != 8 &&
        lpbi->biBitCount != 24)
        return FALSE;
    if (lpbi->biCompression == BI_RLE8 && lpbi->biBitCount != 8)
        return FALSE;
    if (lpbi->biCompression == BI_RLE4 && lpbi->biBitCount != 4)
        return FALSE;
    if (lpbi->biCompression != BI_RGB && lpbi->biCompression != BI_RLE8 &&
        lpbi->biCompression != BI_RLE4)
        return FALSE;
    if (lpbi->biBitCount <= 8 && nNumColors > (WORD)(1 << lpbi->biBitCount))
        return FALSE;
    // The colour count is a 16-bit value wherever the table is measured: a larger one would put
    // the table and the pixels in different places for the loader and for every other reader.
    if (lpbi->biClrUsed > 0xFFFF)
        return FALSE;
    qwRowBits = (unsigned long long)lpbi->biWidth * lpbi->biBitCount;
    if (qwRowBits > 0xFFFFFFFFull)
        return FALSE;
    if (lpbi->biCompression == BI_RGB &&
        lpbi->biSizeImage < (unsigned long long)WIDTHBYTES(qwRowBits) * lpbi->biHeight)
        return FALSE;
    qwTotal = (unsigned long long)lpbi->biSizeImage + lpbi->biSize + nNumColors * sizeof(RGBQUAD);
    return qwTotal <= 0xFFFFFFFFull;
}

HANDLE LoadPackedDib(HFILE hFile) {
    BITMAPFILEHEADER bmfHeader;
    LPBITMAPINFOHEADER lpbi;
    HANDLE hDIB;
    HANDLE hDIBtmp;
    WORD nNumColors;
    DWORD dwOffBits;
    DWORD dwBitsSize;
    DWORD dwHeaderSize;

    hDIB = GlobalAlloc(GMEM_MOVEABLE, (DWORD)(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)));
    if (!hDIB)
        return NULL;
    lpbi = (LPBITMAPINFOHEADER)GlobalLock(hDIB);
    if (!lpbi) {
        GlobalFree(hDIB);
        return NULL;
    }

    if (_lread(hFile, (LPSTR)&bmfHeader, sizeof(bmfHeader)) != sizeof(bmfHeader))
        goto ErrExit;
    if (bmfHeader.bfType != DIB_HEADER_MARKER)
        goto ErrExit;
    if (_lread(hFile, (LPSTR)lpbi, sizeof(BITMAPINFOHEADER)) != sizeof(BITMAPINFOHEADER))
        goto ErrExit;
    if (lpbi->biSize == sizeof(BITMAPCOREHEADER))
        goto ErrExit;

    nNumColors = (WORD)lpbi->biClrUsed;
    if (nNumColors == 0 && lpbi->biBitCount != 24)
        nNumColors = (WORD)(lpbi->biBitCount < 32 ? (1UL << lpbi->biBitCount) : 0);
    if (lpbi->biClrUsed == 0)
        lpbi->biClrUsed = nNumColors;
    if (lpbi->biSizeImage == 0)
        lpbi->biSizeImage =
            WIDTHBYTES((DWORD)lpbi->biWidth * lpbi->biBitCount) * (DWORD)lpbi->biHeight;
    if (!HeaderIsSound(lpbi, nNumColors))
        goto ErrExit;

    // The header's fields are kept before the block is unlocked: a movable block may move.
    dwBitsSize = lpbi->biSizeImage;
    dwHeaderSize = lpbi->biSize;
    dwOffBits = bmfHeader.bfOffBits;
    GlobalUnlock(hDIB);
    hDIBtmp = GlobalReAlloc(hDIB, dwBitsSize + dwHeaderSize + nNumColors * sizeof(RGBQUAD), 0);
    if (!hDIBtmp) {
        GlobalFree(hDIB);
        return NULL;
    }
    hDIB = hDIBtmp;
    lpbi = (LPBITMAPINFOHEADER)GlobalLock(hDIB);
    if (!lpbi) {
        GlobalFree(hDIB);
        return NULL;
    }

    _lread(hFile, (LPSTR)lpbi + dwHeaderSize, (UINT)(nNumColors * sizeof(RGBQUAD)));
    if (dwOffBits != 0)
        _llseek(hFile, (LONG)dwOffBits, 0);
    if (!ReadHugeBlock(hFile, (LPSTR)lpbi + dwHeaderSize + nNumColors * sizeof(RGBQUAD),
                       dwBitsSize))
        goto ErrExit;
    GlobalUnlock(hDIB);
    return hDIB;

ErrExit:
    GlobalUnlock(hDIB);
    GlobalFree(hDIB);
    return NULL;
}

WORD ReadHugeBlock(HFILE hFile, LPSTR lpBuffer, DWORD dwSize) {
    UINT uChunk;

    while (dwSize) {
        uChunk = (UINT)(dwSize > MAX_CHUNK ? MAX_CHUNK : dwSize);
        if (_lread(hFile, lpBuffer, uChunk) != uChunk)
            return 0;
        dwSize -= uChunk;
        lpBuffer += uChunk;
    }
    return 1;
}

// A save that cannot be completed leaves no file: a picture cut short would pass for one saved.
static short FailSave(HFILE hFile, LPSTR lpFileName, short nErr) {
    OFSTRUCT ofs;

    _lclose(hFile);
    OpenFile(lpFileName, &ofs, OF_DELETE);
    return nErr;
}

// A top-down DIB goes to the file bottom-up, the order every reader of the format takes: its
// header with the height made positive, its colour table, then its rows from the last.
static BOOL WriteTopDownDib(HFILE hFile, LPBITMAPINFOHEADER lpBI, DWORD dwRowBytes) {
    BITMAPINFOHEADER bi = *lpBI;
    DWORD dwRows = (DWORD)0 - (DWORD)lpBI->biHeight;
    WORD wPalette = _PALETTESIZE((LPSTR)lpBI);
    LPSTR lpRows = (LPSTR)lpBI + lpBI->biSize + wPalette;

    bi.biHeight = (LONG)dwRows;
    if (_lwrite(hFile, (LPSTR)&bi, sizeof(bi)) != sizeof(bi))
        return FALSE;
    if (_lwrite(hFile, (LPSTR)lpBI + lpBI->biSize, wPalette) != wPalette)
        return FALSE;
    while (dwRows--)
        if (dwRowBytes && !WriteHugeBlock(hFile, lpRows + dwRows * dwRowBytes, dwRowBytes))
            return FALSE;
    return TRUE;
}

short _SAVEDIB(HANDLE hDIB, LPSTR lpFileName) {
    BITMAPFILEHEADER bmfHdr;
    LPBITMAPINFOHEADER lpBI;
    HFILE hFile;
    OFSTRUCT ofs;
    DWORD dwDIBSize;
    DWORD dwRowBytes;
    BOOL fCompressed;
    BOOL fWritten;

    if (!hDIB)
        return ERR_INVALIDHANDLE;
    hFile = OpenFile(lpFileName, &ofs, OF_CREATE | OF_READWRITE);
    if (hFile == HFILE_ERROR)
        return ERR_OPEN;
    lpBI = (LPBITMAPINFOHEADER)GlobalLock(hDIB);
    if (!lpBI) {
        _lclose(hFile);
        return ERR_LOCK;
    }
    if (!IS_WIN30_DIB(lpBI)) {
        GlobalUnlock(hDIB);
        _lclose(hFile);
        return 0;
    }

    // A header that claims more bytes than its block holds is a damaged DIB: writing it would read
    // past the block, so it fails as a write that could not be done. A compressed picture has no
    // top-down form.
    fCompressed = lpBI->biCompression == BI_RLE8 || lpBI->biCompression == BI_RLE4;
    dwDIBSize = PackedDibSize(lpBI);
    if (!dwDIBSize || dwDIBSize > GlobalSize(hDIB) || (fCompressed && lpBI->biHeight < 0)) {
        GlobalUnlock(hDIB);
        return FailSave(hFile, lpFileName, ERR_OPEN);
    }
    if (!fCompressed)
        lpBI->biSizeImage = dwDIBSize - lpBI->biSize - _PALETTESIZE((LPSTR)lpBI);
    dwRowBytes = lpBI->biHeight < 0 ? lpBI->biSizeImage / ((DWORD)0 - (DWORD)lpBI->biHeight) : 0;

    bmfHdr.bfType = DIB_HEADER_MARKER;
    bmfHdr.bfSize = dwDIBSize + sizeof(BITMAPFILEHEADER);
    bmfHdr.bfReserved1 = 0;
    bmfHdr.bfReserved2 = 0;
    bmfHdr.bfOffBits = (DWORD)sizeof(BITMAPFILEHEADER) + lpBI->biSize + _PALETTESIZE((LPSTR)lpBI);

    fWritten = _lwrite(hFile, (LPSTR)&bmfHdr, sizeof(BITMAPFILEHEADER)) == sizeof(BITMAPFILEHEADER);
    if (fWritten && lpBI->biHeight < 0)
        fWritten = WriteTopDownDib(hFile, lpBI, dwRowBytes);
    else if (fWritten)
        fWritten = WriteHugeBlock(hFile, (LPSTR)lpBI, dwDIBSize) != 0;
    GlobalUnlock(hDIB);
    if (!fWritten)
        return FailSave(hFile, lpFileName, ERR_OPEN);
    _lclose(hFile);
    return 0;
}

DWORD WriteHugeBlock(HFILE hFile, LPSTR lpBuffer, DWORD dwSize) {
    DWORD dwToWrite = dwSize;

    while (dwSize > MAX_CHUNK) {
        if (_lwrite(hFile, lpBuffer, MAX_CHUNK) != MAX_CHUNK)
            return 0;
        dwSize -= MAX_CHUNK;
        lpBuffer += MAX_CHUNK;
    }
    if (_lwrite(hFile, lpBuffer, (UINT)dwSize) != (UINT)dwSize)
        return 0;
    return dwToWrite;
}

// The Clipboard Viewer's files: see clipfile.h for the layout.
#include "clipfile.h"

#include <string.h>

// Writes the clipboard to a file and fills it again from one. A file is a header, a table of
// entries giving each format's number, length, offset and name, and then the data blocks. Plain
// memory formats are copied as bytes, while bitmaps, metafile pictures and palettes pass through
// the conversion pair that ObjectFormats holds for them. Saving copies everything first and closes
// the clipboard before it touches the disk; loading checks the whole table before it empties the
// clipboard. Both return a code, which the two outer functions turn into a message box and a BOOL.
#define CHUNK 0x8000

static const char szCaption[] = "Clipboard Viewer";

// One format copied out of the clipboard, kept until the file is written. The copy lets the
// clipboard be closed before any disk work begins.
typedef struct tagSAVEDFORMAT {
    UINT uFormat;
    HGLOBAL hData; // the bytes to write, a block of our own
    DWORD dwLength;
    // Empty for the predefined formats, which are known by number alone.
    char szName[CLP_NAME_SIZE];
} SAVEDFORMAT;

// The format text must take the path as its one %s argument.
static void Complain(HWND hWnd, LPCSTR lpszFormat, LPCSTR lpszPath) {
    char szText[256];

    wsprintf(szText, lpszFormat, lpszPath);
    MessageBox(hWnd, szText, szCaption, MB_OK | MB_ICONEXCLAMATION);
}

// Stores the low byte first, one byte at a time, so 0x1234 becomes 34 12 and a field may sit at
// any offset without regard to structure packing.
static void PutWord(BYTE* lp, WORD w) {
    lp[0] = LOBYTE(w);
    lp[1] = HIBYTE(w);
}

static void PutDword(BYTE* lp, DWORD dw) {
    PutWord(lp, LOWORD(dw));
    PutWord(lp + 2, HIWORD(dw));
}

static WORD GetWord(const BYTE* lp) {
    return (WORD)(lp[0] | (lp[1] << 8));
}

static DWORD GetDword(const BYTE* lp) {
    return MAKELONG(GetWord(lp), GetWord(lp + 2));
}

// Formats whose data is a plain global block, copied byte for byte.
static BOOL IsMemoryFormat(UINT uFormat) {
    // Registered formats, numbered from 0xC000, are taken as plain bytes. A format belongs either
    // here or in ObjectFormats: one in neither is left out of a saved file and skipped on loading,
    // and one in both would be saved as bytes but loaded as an object.
    return uFormat == CF_TEXT || uFormat == CF_OEMTEXT || uFormat == CF_DIB || uFormat == CF_SYLK ||
           uFormat == CF_DIF || uFormat == CF_TIFF || uFormat == CF_DSPTEXT || uFormat >= 0xC000;
}

// Returns a copy the caller must free, or 0, and sets the length only on success. The length is
// the block's allocated size, which can be somewhat more than its owner asked for, so text may be
// followed by spare bytes after its terminator.
static HGLOBAL CopyBlock(HGLOBAL hFrom, DWORD* lpdwLength) {
    DWORD dwSize = GlobalSize(hFrom);
    HGLOBAL hCopy;
    LPSTR lpFrom, lpTo;

    if (!dwSize || !(hCopy = GlobalAlloc(GMEM_MOVEABLE, dwSize)))
        return 0;
    lpFrom = (LPSTR)GlobalLock(hFrom);
    lpTo = (LPSTR)GlobalLock(hCopy);
    if (!lpFrom || !lpTo) {
        if (lpFrom)
            GlobalUnlock(hFrom);
        GlobalUnlock(hCopy);
        GlobalFree(hCopy);
        return 0;
    }
    hmemcpy(lpTo, lpFrom, dwSize);
    GlobalUnlock(hCopy);
    GlobalUnlock(hFrom);
    *lpdwLength = dwSize;
    return hCopy;
}

// A bitmap as its 14-byte BITMAP and its bits.
static HGLOBAL BitmapBlock(HANDLE hBitmap, DWORD* lpdwLength) {
    BITMAP bm;
    DWORD dwBits;
    HGLOBAL hBlock;
    BYTE* lp;

    // A handle that does not yield a full BITMAP is not a bitmap, and its format is left out.
    if (GetObject(hBitmap, sizeof(BITMAP), &bm) != sizeof(BITMAP))
        return 0;
    // A monochrome bitmap 100 pixels wide and 50 high has rows of 14 bytes, so 14 * 50 * 1 = 700
    // bytes of bits follow the 14-byte header.
    dwBits = (DWORD)bm.bmWidthBytes * bm.bmHeight * bm.bmPlanes;
    if (!(hBlock = GlobalAlloc(GHND, sizeof(BITMAP) + dwBits)))
        return 0;
    lp = (BYTE*)GlobalLock(hBlock);
    // The address of the bits means nothing once it is in a file.
    bm.bmBits = 0;
    hmemcpy(lp, &bm, sizeof(BITMAP));
    if ((DWORD)GetBitmapBits(hBitmap, (LONG)dwBits, lp + sizeof(BITMAP)) != dwBits) {
        GlobalUnlock(hBlock);
        GlobalFree(hBlock);
        return 0;
    }
    GlobalUnlock(hBlock);
    *lpdwLength = sizeof(BITMAP) + dwBits;
    return hBlock;
}

// A CF_BITMAP block back into a bitmap; NULL when its header does not describe its bits.
static HANDLE BitmapOfBlock(const BYTE* lp, DWORD dwLength) {
    BITMAP bm;
    DWORD dwBits;

    if (dwLength < sizeof(BITMAP))
        return 0;
    hmemcpy(&bm, lp, sizeof(BITMAP));
    if (bm.bmWidth <= 0 || bm.bmHeight <= 0 || bm.bmPlanes == 0 || bm.bmBitsPixel == 0 ||
        bm.bmBitsPixel > 32)
        return 0;
    // CreateBitmap reads rows of whole words of the width's bits: a header that says its rows
    // are shorter would have it read past the block.
    if ((DWORD)bm.bmWidthBytes != ((DWORD)bm.bmWidth * bm.bmBitsPixel + 15) / 16 * 2)
        return 0;
    dwBits = (DWORD)bm.bmWidthBytes * bm.bmHeight * bm.bmPlanes;
    // The bits must fill the rest of the block exactly. The subtraction cannot wrap, because
    // shorter blocks were turned away at the top.
    if (dwBits != dwLength - sizeof(BITMAP))
        return 0;
    return CreateBitmap(bm.bmWidth, bm.bmHeight, bm.bmPlanes, bm.bmBitsPixel, lp + sizeof(BITMAP));
}

// A metafile picture as readers of clipboard files take it: its mapping mode and extents, a
// metafile handle word that means nothing in a file, then the metafile's header and records.
// The clipboard keeps its own metafile: the bits come from a copy.
static HGLOBAL PictureBlock(HANDLE hPict, DWORD* lpdwLength) {
    LPMETAFILEPICT lpmfp = (LPMETAFILEPICT)GlobalLock(hPict);
    METAFILEPICT mfp;
    HMETAFILE hCopy;
    HGLOBAL hBits, hBlock;
    BYTE* lpBits;
    BYTE* lp;
    DWORD dwBits;

    if (!lpmfp)
        return 0;
    if (GlobalSize(hPict) < sizeof(METAFILEPICT)) {
        GlobalUnlock(hPict);
        return 0;
    }
    // The structure is copied out so that the clipboard's block can be unlocked before the
    // metafile work, which has several ways to fail.
    mfp = *lpmfp;
    GlobalUnlock(hPict);
    if (!(hCopy = CopyMetaFile(mfp.hMF, NULL)))
        return 0;
    // GetMetaFileBits turns the metafile's own memory into the returned block and ends the use of
    // its handle. That is why it is given a copy, and why success leaves only hBits to free while
    // failure still leaves hCopy to delete.
    if (!(hBits = GetMetaFileBits(hCopy))) {
        DeleteMetaFile(hCopy);
        return 0;
    }
    lpBits = (BYTE*)GlobalLock(hBits);
    // The header's size in words bounds the records; the block may be rounded up past them.
    dwBits = lpBits ? GetDword(lpBits + 6) * 2 : 0;
    // A metafile header alone takes 18 bytes. The allocation is tested last, so on this path there
    // is never a new block to free. A header that says 50 words gives 100 bytes of records and a
    // block of 108.
    if (!lpBits || dwBits < 18 || dwBits > GlobalSize(hBits) ||
        !(hBlock = GlobalAlloc(GMEM_MOVEABLE, 8 + dwBits))) {
        if (lpBits)
            GlobalUnlock(hBits);
        GlobalFree(hBits);
        return 0;
    }
    lp = (BYTE*)GlobalLock(hBlock);
    PutWord(lp, (WORD)mfp.mm);
    PutWord(lp + 2, (WORD)mfp.xExt);
    PutWord(lp + 4, (WORD)mfp.yExt);
    PutWord(lp + 6, 0);
    hmemcpy(lp + 8, lpBits, dwBits);
    GlobalUnlock(hBlock);
    GlobalUnlock(hBits);
    GlobalFree(hBits);
    *lpdwLength = 8 + dwBits;
    return hBlock;
}

// A metafile picture block back into a CF_METAFILEPICT handle with a metafile of its records;
// NULL when the records are no metafile.
static HANDLE PictureOfBlock(const BYTE* lp, DWORD dwLength) {
    HGLOBAL hBits, hPict;
    LPMETAFILEPICT lpmfp;
    HMETAFILE hMF;
    BYTE* lpBits;

    // The shortest block that can pass has the 8 bytes of mapping mode, extents and handle word,
    // followed by an 18-byte metafile header.
    if (dwLength < 8 + 18 || !(hBits = GlobalAlloc(GMEM_MOVEABLE, dwLength - 8)))
        return 0;
    if (!(lpBits = (BYTE*)GlobalLock(hBits))) {
        GlobalFree(hBits);
        return 0;
    }
    hmemcpy(lpBits, lp + 8, dwLength - 8);
    GlobalUnlock(hBits);
    // On success the memory belongs to the metafile and must not be freed here; only a refusal
    // leaves it with this function.
    if (!(hMF = SetMetaFileBits(hBits))) {
        GlobalFree(hBits);
        return 0;
    }
    if (!(hPict = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(METAFILEPICT)))) {
        // Deleting the metafile also frees the records it took over.
        DeleteMetaFile(hMF);
        return 0;
    }
    lpmfp = (LPMETAFILEPICT)GlobalLock(hPict);
    lpmfp->mm = (short)GetWord(lp);
    lpmfp->xExt = (short)GetWord(lp + 2);
    lpmfp->yExt = (short)GetWord(lp + 4);
    lpmfp->hMF = hMF;
    GlobalUnlock(hPict);
    return hPict;
}

// A palette as a LOGPALETTE of its entries.
static HGLOBAL PaletteBlock(HANDLE hPalette, DWORD* lpdwLength) {
    WORD wCount = 0;
    DWORD dwSize;
    HGLOBAL hBlock;
    LPLOGPALETTE lplp;

    // For a palette, GetObject gives just the number of entries, as one word.
    if (GetObject(hPalette, sizeof(wCount), &wCount) != sizeof(wCount) || wCount == 0)
        return 0;
    dwSize = 4 + (DWORD)wCount * sizeof(PALETTEENTRY);
    if (!(hBlock = GlobalAlloc(GHND, dwSize)))
        return 0;
    lplp = (LPLOGPALETTE)GlobalLock(hBlock);
    lplp->palVersion = 0x300;
    lplp->palNumEntries = wCount;
    if (GetPaletteEntries(hPalette, 0, wCount, lplp->palPalEntry) != wCount) {
        GlobalUnlock(hBlock);
        GlobalFree(hBlock);
        return 0;
    }
    GlobalUnlock(hBlock);
    *lpdwLength = dwSize;
    return hBlock;
}

// Makes a palette straight from the block, which already has the layout of a LOGPALETTE. The
// length must agree exactly with the entry count: 16 colours need 4 + 16 * 4 = 68 bytes.
static HANDLE PaletteOfBlock(const BYTE* lp, DWORD dwLength) {
    WORD wCount;

    if (dwLength < 4)
        return 0;
    wCount = GetWord(lp + 2);
    if (wCount == 0 || wCount > 256 || dwLength != 4 + (DWORD)wCount * sizeof(PALETTEENTRY))
        return 0;
    return CreatePalette((const LOGPALETTE*)lp);
}

// The formats whose clipboard data is a handle to an object rather than the bytes themselves:
// how each is written into its data block and made again from it.
typedef struct tagOBJECTFORMAT {
    UINT uFormat;
    HGLOBAL (*lpfnToBlock)(HANDLE hData, DWORD* lpdwLength);
    HANDLE (*lpfnOfBlock)(const BYTE* lp, DWORD dwLength);
    void (*lpfnFree)(HANDLE hData); // for data the clipboard did not take
} OBJECTFORMAT;

static void FreeObject(HANDLE hObject) {
    DeleteObject(hObject);
}

// The metafile goes first, because its handle is stored in the block that is freed after it.
static void FreePicture(HANDLE hPict) {
    LPMETAFILEPICT lpmfp = (LPMETAFILEPICT)GlobalLock(hPict);

    if (lpmfp) {
        DeleteMetaFile(lpmfp->hMF);
        GlobalUnlock(hPict);
    }
    GlobalFree(hPict);
}

static const OBJECTFORMAT ObjectFormats[] = {
    {CF_BITMAP, BitmapBlock, BitmapOfBlock, FreeObject},
    {CF_DSPBITMAP, BitmapBlock, BitmapOfBlock, FreeObject},
    {CF_METAFILEPICT, PictureBlock, PictureOfBlock, FreePicture},
    {CF_DSPMETAFILEPICT, PictureBlock, PictureOfBlock, FreePicture},
    {CF_PALETTE, PaletteBlock, PaletteOfBlock, FreeObject},
};

// NULL means that the format has no conversion, which is also the answer for the plain memory
// formats.
static const OBJECTFORMAT* ObjectFormat(UINT uFormat) {
    WORD i;

    for (i = 0; i < sizeof(ObjectFormats) / sizeof(ObjectFormats[0]); i++)
        if (ObjectFormats[i].uFormat == uFormat)
            return &ObjectFormats[i];
    return NULL;
}

// Writes in parts of at most CHUNK bytes, since one call takes a 16-bit count: 70000 bytes go out
// as 32768, 32768 and 4464. An empty length makes no call at all, which matters because a _lwrite
// of zero bytes would cut the file at the current position.
static BOOL WriteAll(HFILE hFile, const void* lpData, DWORD dwLength) {
    const BYTE* lp = (const BYTE*)lpData;
    UINT uPart;

    while (dwLength) {
        uPart = dwLength > CHUNK ? CHUNK : (UINT)dwLength;
        if (_lwrite(hFile, lp, uPart) != uPart)
            return FALSE;
        lp += uPart;
        dwLength -= uPart;
    }
    return TRUE;
}

// Succeeds only when every byte asked for arrives; reaching the end of the file early is a
// failure.
static BOOL ReadAll(HFILE hFile, void* lpData, DWORD dwLength) {
    BYTE* lp = (BYTE*)lpData;
    UINT uPart;

    while (dwLength) {
        uPart = dwLength > CHUNK ? CHUNK : (UINT)dwLength;
        if (_lread(hFile, lp, uPart) != uPart)
            return FALSE;
        lp += uPart;
        dwLength -= uPart;
    }
    return TRUE;
}

static void FreeSaved(SAVEDFORMAT* lpSaved, short nSaved) {
    short i;

    for (i = 0; i < nSaved; i++)
        GlobalFree(lpSaved[i].hData);
}

// Copies each format it can, then writes the header, all the entries and all the data in that
// order. A format that cannot be fetched or copied is left out without failing the save.
WORD WriteClipboardFile(HWND hWnd, LPCSTR lpszPath) {
    static SAVEDFORMAT Saved[CLP_MAX_ENTRIES];
    BYTE Header[CLP_HEADER_SIZE];
    BYTE Entry[CLP_ENTRY_SIZE];
    short nSaved = 0;
    short i;
    UINT uFormat = 0;
    HANDLE hData;
    DWORD dwOffset;
    HFILE hFile;
    OFSTRUCT of;
    BOOL bOk;
    LPSTR lpData;
    const OBJECTFORMAT* lpObject;

    if (!OpenClipboard(hWnd)) {
        return CLP_BUSY_WRITING;
    }
    // The format just seen is the argument that finds the next, so the continue statements below
    // still move on. Formats beyond the table's size are not saved.
    while ((uFormat = EnumClipboardFormats(uFormat)) != 0 && nSaved < CLP_MAX_ENTRIES) {
        SAVEDFORMAT* lpSave = &Saved[nSaved];
        if (!(hData = GetClipboardData(uFormat)))
            continue;
        // The table is static and may still hold a handle freed by an earlier save; clearing it
        // makes an unsupported format fail the test below.
        lpSave->hData = 0;
        if (IsMemoryFormat(uFormat))
            lpSave->hData = CopyBlock(hData, &lpSave->dwLength);
        else if ((lpObject = ObjectFormat(uFormat)) != NULL)
            lpSave->hData = lpObject->lpfnToBlock(hData, &lpSave->dwLength);
        if (!lpSave->hData)
            continue;
        lpSave->uFormat = uFormat;
        lpSave->szName[0] = '\0';
        if (uFormat >= 0xC000)
            GetClipboardFormatName(uFormat, lpSave->szName, CLP_NAME_SIZE);
        // An entry counts only once its block exists, so the header's count, the entries and the
        // data always agree.
        nSaved++;
    }
    CloseClipboard();

    // Creating the file empties one that already exists. By now the copies are made, so a busy
    // clipboard leaves the old file as it was.
    hFile = OpenFile(lpszPath, &of, OF_CREATE | OF_WRITE);
    if (hFile == HFILE_ERROR) {
        FreeSaved(Saved, nSaved);
        return CLP_CANNOT_CREATE;
    }
    PutWord(Header, CLP_FILE_ID);
    PutWord(Header + 2, (WORD)nSaved);
    bOk = WriteAll(hFile, Header, CLP_HEADER_SIZE);
    // Data starts right after the last entry and is packed without gaps. With two formats of 100
    // and 50 bytes, the first begins after the header and two entries, and the second 100 bytes
    // further on.
    dwOffset = CLP_HEADER_SIZE + (DWORD)CLP_ENTRY_SIZE * nSaved;
    for (i = 0; bOk && i < nSaved; i++) {
        memset(Entry, 0, sizeof(Entry));
        PutWord(Entry, (WORD)Saved[i].uFormat);
        PutDword(Entry + 2, Saved[i].dwLength);
        PutDword(Entry + 6, dwOffset);
        lstrcpyn((LPSTR)Entry + 10, Saved[i].szName, CLP_NAME_SIZE);
        bOk = WriteAll(hFile, Entry, CLP_ENTRY_SIZE);
        dwOffset += Saved[i].dwLength;
    }
    // The blocks must go out in the order of the entries, because the offsets already written
    // depend on it.
    for (i = 0; bOk && i < nSaved; i++) {
        lpData = (LPSTR)GlobalLock(Saved[i].hData);
        bOk = lpData && WriteAll(hFile, lpData, Saved[i].dwLength);
        GlobalUnlock(Saved[i].hData);
    }
    _lclose(hFile);
    FreeSaved(Saved, nSaved);
    if (!bOk) {
        // A partly written file is removed, after it has been closed above.
        OpenFile(lpszPath, &of, OF_DELETE);
        return CLP_WRITE_FAILED;
    }
    return CLP_OK;
}

// Checks the file's header and table, then replaces the clipboard's contents. Up to the emptying,
// a failure returns with the clipboard unchanged; after it, an entry that cannot be loaded is
// skipped and the others still go in.
WORD ReadClipboardFile(HWND hWnd, LPCSTR lpszPath) {
    static BYTE Entries[CLP_MAX_ENTRIES][CLP_ENTRY_SIZE];
    BYTE Header[CLP_HEADER_SIZE];
    HFILE hFile;
    OFSTRUCT of;
    LONG lSize;
    WORD wCount, i;
    DWORD dwLength, dwOffset;
    HGLOBAL hBlock;
    BYTE* lpBlock;
    UINT uFormat;
    HANDLE hObject;
    const OBJECTFORMAT* lpObject;

    hFile = OpenFile(lpszPath, &of, OF_READ);
    if (hFile == HFILE_ERROR) {
        return CLP_CANNOT_OPEN;
    }
    // Seeking to the end gives the file's size, against which each entry is checked.
    lSize = _llseek(hFile, 0, 2);
    _llseek(hFile, 0, 0);
    // The count is read only after the header and its mark have passed, and its limit keeps the
    // loops inside the static table.
    if (!ReadAll(hFile, Header, CLP_HEADER_SIZE) || GetWord(Header) != CLP_FILE_ID ||
        (wCount = GetWord(Header + 2)) > CLP_MAX_ENTRIES) {
        _lclose(hFile);
        return CLP_NOT_CLIPBOARD_FILE;
    }
    // Every entry is read and checked before the clipboard is touched.
    for (i = 0; i < wCount; i++) {
        if (!ReadAll(hFile, Entries[i], CLP_ENTRY_SIZE)) {
            _lclose(hFile);
            return CLP_NOT_CLIPBOARD_FILE;
        }
        dwLength = GetDword(Entries[i] + 2);
        dwOffset = GetDword(Entries[i] + 6);
        // The name is later read as a string, so its last byte is forced to end it whatever the
        // file holds.
        Entries[i][CLP_ENTRY_SIZE - 1] = '\0';
        // Data may not overlap the table or run past the end. The length is compared with what
        // remains after the offset because a sum could wrap: in a file of 1000 bytes, offset 900
        // with length 0xFFFFFF00 would add up to 644 and seem to fit.
        if (dwOffset < CLP_HEADER_SIZE + (DWORD)CLP_ENTRY_SIZE * wCount || dwLength == 0 ||
            dwOffset > (DWORD)lSize || dwLength > (DWORD)lSize - dwOffset) {
            _lclose(hFile);
            return CLP_NOT_CLIPBOARD_FILE;
        }
    }
    if (!OpenClipboard(hWnd)) {
        _lclose(hFile);
        return CLP_BUSY_READING;
    }
    // Emptying also makes hWnd the clipboard's owner, which has to come before the
    // SetClipboardData calls.
    EmptyClipboard();
    for (i = 0; i < wCount; i++) {
        uFormat = GetWord(Entries[i]);
        dwLength = GetDword(Entries[i] + 2);
        dwOffset = GetDword(Entries[i] + 6);
        // A registered format's number holds only for the session that saved it, so the name is
        // registered again and the number it gives now is used.
        if (uFormat >= 0xC000) {
            // A name such as "#888" is an integer atom, not a registered format: its number would
            // fall among the formats whose data is a handle of another kind.
            uFormat = Entries[i][10] ? RegisterClipboardFormat((LPSTR)Entries[i] + 10) : 0;
            if (uFormat < 0xC000)
                continue;
        } else if (!IsMemoryFormat(uFormat) && !ObjectFormat(uFormat)) {
            continue;
        }
        if (!(hBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, dwLength)))
            continue;
        lpBlock = (BYTE*)GlobalLock(hBlock);
        // Each block is sought by its own offset, so the data need not follow the order of the
        // entries.
        if (!lpBlock || _llseek(hFile, (LONG)dwOffset, 0) != (LONG)dwOffset ||
            !ReadAll(hFile, lpBlock, dwLength)) {
            GlobalUnlock(hBlock);
            GlobalFree(hBlock);
            continue;
        }
        if ((lpObject = ObjectFormat(uFormat)) != NULL) {
            hObject = lpObject->lpfnOfBlock(lpBlock, dwLength);
            // The block was only the raw material: the object has its own copy, so the block goes
            // whether or not the conversion worked.
            GlobalUnlock(hBlock);
            GlobalFree(hBlock);
            // Once the clipboard accepts a handle it owns it. The object is freed here only when
            // it was refused, and in the way its kind needs.
            if (hObject && !SetClipboardData(uFormat, hObject))
                lpObject->lpfnFree(hObject);
            continue;
        }
        // A plain block is itself handed over, and must be unlocked first.
        GlobalUnlock(hBlock);
        if (!SetClipboardData(uFormat, hBlock))
            GlobalFree(hBlock);
    }
    CloseClipboard();
    _lclose(hFile);
    return CLP_OK;
}

// The messages of the codes above, in their order.
static const char* const Messages[] = {
    "",
    "The clipboard is in use: %s was not written.",
    "Cannot create the file %s.",
    "The file %s could not be written; the disk may be full.",
    "Cannot open the file %s.",
    "%s is not a clipboard file.",
    "The clipboard is in use: %s was not opened.",
};

// The code is the index into Messages, so a new code in clipfile.h needs its text at the same
// place in the table.
static BOOL Report(HWND hWnd, WORD wCode, LPCSTR lpszPath) {
    if (wCode == CLP_OK)
        return TRUE;
    Complain(hWnd, Messages[wCode], lpszPath);
    return FALSE;
}

// The clipboard and the file are already closed when a message box appears, so neither is held
// while the user reads it.
BOOL SaveClipboardFile(HWND hWnd, LPCSTR lpszPath) {
    return Report(hWnd, WriteClipboardFile(hWnd, lpszPath), lpszPath);
}

BOOL LoadClipboardFile(HWND hWnd, LPCSTR lpszPath) {
    return Report(hWnd, ReadClipboardFile(hWnd, lpszPath), lpszPath);
}

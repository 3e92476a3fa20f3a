// The metafile files Kestra prints or puts on the clipboard: a plain metafile (only its header is
// checked here; the printing command opens it itself), a placeable metafile (its 22-byte header
// in front of the records) and a clipboard file, whose metafile picture is taken out. The result
// is left in the shared metafile state.
#include "../shell/kestra.h"

#define PLACEABLE_KEY 0x9AC6CDD7L
#define CLIPBOARD_FILE_ID 0xC350
#define CLP_ENTRY_SIZE 89
#define PICTURE_SIZE 8

HMETAFILE CurrentMetafile;
WORD MetafileInMemory;
WORD MetafileIsPlaceable;
PLACEABLEHEADER PlaceableHeader;
METAHEADER MetafileHeader;
METAFILEPICT PicturePrintFormat;
char MetafileTitle[160];

#pragma pack(push, 1)
typedef struct tagCLPENTRY {
    WORD wFormat;
    DWORD dwLength;
    DWORD dwOffset;
    char szName[79];
} CLPENTRY;
#pragma pack(pop)

static void ReaderMessage(LPCSTR lpszText) {
    MessageBox(MainWindow, lpszText, NULL, MB_ICONEXCLAMATION);
}

static void LoadMessage(LPCSTR lpszText) {
    MessageBox(MainWindow, lpszText, NULL, MB_ICONSTOP);
}

// A metafile built in memory is the program's until the clipboard takes it.
void DropOwnedMetafile(void) {
    if (MetafileInMemory && CurrentMetafile) {
        DeleteMetaFile(CurrentMetafile);
        CurrentMetafile = NULL;
    }
}

void SplitChosenPath(LPSTR lpszPath, LPSTR lpszDrive, LPSTR lpszDir, LPSTR lpszName,
                     LPSTR lpszExt) {
    WORD wName = ChosenFileNameOffset, wExt = ChosenFileExtensionOffset;
    WORD wLength = (WORD)lstrlen(lpszPath);
    WORD wNameLength;

    // Offsets from another path than this one are kept inside it.
    if (wName > wLength)
        wName = wLength;
    if (wExt < wName + 1 || wExt > wLength) {
        wExt = wLength;
        wNameLength = wLength - wName;
    } else
        wNameLength = wExt - wName - 1;
    lstrcpyn(lpszDrive, lpszPath, (wName < 2 ? wName : 2) + 1);
    lstrcpyn(lpszDir, lpszPath + (wName < 2 ? wName : 2), wName > 2 ? wName - 2 + 1 : 1);
    lstrcpyn(lpszName, lpszPath + wName, (wNameLength < 13 ? wNameLength : 13) + 1);
    lstrcpyn(lpszExt, lpszPath + wExt, 6);
}

BOOL ReadPlaceableMetafile(HFILE hFile) {
    HGLOBAL hBits;
    LPSTR lpBits;
    LONG lSize;
    LONG lRead;

    DropOwnedMetafile();
    _llseek(hFile, 0, 0);
    if (_lread(hFile, &PlaceableHeader, sizeof(PlaceableHeader)) != sizeof(PlaceableHeader)) {
        LoadMessage("Unable to read placeable header");
        return 0;
    }
    _llseek(hFile, 22, 0);
    if (_lread(hFile, &MetafileHeader, sizeof(MetafileHeader)) != sizeof(MetafileHeader)) {
        LoadMessage("Unable to read metafile header");
        return 0;
    }
    lSize = (LONG)(MetafileHeader.mtSize * 2);
    hBits = lSize > 0 ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, lSize) : NULL;
    if (!hBits) {
        LoadMessage("Unable to allocate memory for metafile bits");
        return 0;
    }
    lpBits = (LPSTR)GlobalLock(hBits);
    if (!lpBits) {
        LoadMessage("Unable to lock memory for metafile bits");
        GlobalFree(hBits);
        return 0;
    }
    _llseek(hFile, 22, 0);
    lRead = _hread(hFile, lpBits, lSize);
    // Some writers count the 22-byte placeable header in the metafile's size: the file then ends
    // exactly that much early, with every record there, and the size is taken from what it holds.
    // A file shorter than that is cut off: its records cannot be trusted.
    if (lRead != lSize && (lRead != lSize - 22 || lRead < (LONG)sizeof(METAHEADER))) {
        LoadMessage("Unable to read metafile bits");
        GlobalUnlock(hBits);
        GlobalFree(hBits);
        return 0;
    }
    if (lRead != lSize) {
        MetafileHeader.mtSize = (DWORD)lRead / 2;
        ((METAHEADER FAR*)lpBits)->mtSize = MetafileHeader.mtSize;
    }
    GlobalUnlock(hBits);
    CurrentMetafile = SetMetaFileBits(hBits);
    if (!CurrentMetafile) {
        GlobalFree(hBits);
        return 0;
    }
    return 1;
}

static BOOL ReadClipboardFileMetafile(CLPENTRY* lpEntry, HFILE hFile) {
    HGLOBAL hBits;
    LPSTR lpBits;
    LONG lSize;

    // A block too short for a picture and a metafile header holds no metafile, and one placed
    // beyond where a file position reaches lies in no file.
    if (lpEntry->dwLength < PICTURE_SIZE + sizeof(METAHEADER) || lpEntry->dwLength > 0x7FFFFFFFL)
        return 0;
    if (lpEntry->dwOffset > 0x7FFFFFFFL - PICTURE_SIZE)
        return 0;
    lSize = (LONG)lpEntry->dwLength - PICTURE_SIZE;
    hBits = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, lSize);
    if (!hBits)
        return 0;
    lpBits = (LPSTR)GlobalLock(hBits);
    if (!lpBits) {
        GlobalFree(hBits);
        return 0;
    }
    _llseek(hFile, (LONG)lpEntry->dwOffset + PICTURE_SIZE, 0);
    if (_hread(hFile, lpBits, lSize) != lSize) {
        GlobalUnlock(hBits);
        GlobalFree(hBits);
        LoadMessage("Unable to read metafile bits");
        return 0;
    }
    _llseek(hFile, (LONG)lpEntry->dwOffset + PICTURE_SIZE, 0);
    if (_lread(hFile, &MetafileHeader, sizeof(MetafileHeader)) != sizeof(MetafileHeader)) {
        GlobalUnlock(hBits);
        GlobalFree(hBits);
        LoadMessage("Unable to read metafile header");
        return 0;
    }
    GlobalUnlock(hBits);
    CurrentMetafile = SetMetaFileBits(hBits);
    if (!CurrentMetafile) {
        GlobalFree(hBits);
        LoadMessage("Unable to set metafile bits");
        return 0;
    }
    _llseek(hFile, (LONG)lpEntry->dwOffset, 0);
    if (_lread(hFile, &PicturePrintFormat, PICTURE_SIZE) != PICTURE_SIZE) {
        LoadMessage("Unable to read metafile pict");
        return 0;
    }
    PicturePrintFormat.hMF = CurrentMetafile;
    return 1;
}

static BOOL ReadWindowsMetafile(LPSTR lpszPath, LPSTR lpszName, LPSTR lpszExt) {
    HFILE hFile;
    DWORD dwKey = 0;
    UINT uRead;
    BOOL fPlaceable;

    hFile = _lopen(lpszPath, OF_READ);
    if (hFile == HFILE_ERROR)
        return 0;
    uRead = _lread(hFile, &dwKey, 4);
    if (uRead == (UINT)HFILE_ERROR || uRead < 4) {
        _lclose(hFile);
        ReaderMessage("unable to read file");
        return 0;
    }
    fPlaceable = dwKey == (DWORD)PLACEABLE_KEY;
    if (fPlaceable) {
        BOOL fRead = ReadPlaceableMetafile(hFile);
        _lclose(hFile);
        if (!fRead)
            return 0;
    } else {
        // A plain file replaces whatever the program held in memory.
        DropOwnedMetafile();
        _llseek(hFile, 0, 0);
        uRead = _lread(hFile, &MetafileHeader, sizeof(MetafileHeader));
        _lclose(hFile);
        if (uRead == (UINT)HFILE_ERROR || uRead < 4) {
            ReaderMessage("unable to read metafile header");
            return 0;
        }
    }
    if (MetafileHeader.mtType != 1 && MetafileHeader.mtType != 2) {
        ReaderMessage("This file is not a valid metafile");
        return 0;
    }
    wsprintf(MetafileTitle, "%s.%s", lpszName, lpszExt);
    MetafileIsPlaceable = fPlaceable ? 1 : 0;
    MetafileInMemory = fPlaceable ? 1 : 0;
    return 1;
}

static BOOL ReadClipboardFile(LPSTR lpszPath, LPSTR lpszName, LPSTR lpszExt) {
    HFILE hFile;
    WORD wHeader[2];
    CLPENTRY entry;
    WORD i;
    BOOL fFound = FALSE;

    hFile = _lopen(lpszPath, OF_READ);
    if (hFile == HFILE_ERROR)
        return 0;
    if (_lread(hFile, wHeader, 4) != 4 || wHeader[0] != CLIPBOARD_FILE_ID) {
        _lclose(hFile);
        ReaderMessage("This file is not a valid clipboard file");
        return 0;
    }
    for (i = 0; i < wHeader[1] && !fFound; i++) {
        _llseek(hFile, 4 + (LONG)CLP_ENTRY_SIZE * i, 0);
        if (_lread(hFile, &entry, CLP_ENTRY_SIZE) != CLP_ENTRY_SIZE) {
            _lclose(hFile);
            ReaderMessage("read of clipboard header failed");
            return 0;
        }
        fFound = entry.wFormat == CF_METAFILEPICT;
    }
    if (!fFound) {
        ReaderMessage("This CLP file doesn't contain a valid metafile");
        _lclose(hFile);
        return 0;
    }
    DropOwnedMetafile();
    wsprintf(MetafileTitle, "%s.%s", lpszName, lpszExt);
    MetafileInMemory = 1;
    MetafileIsPlaceable = 0;
    if (!ReadClipboardFileMetafile(&entry, hFile)) {
        ReaderMessage("Unable to render format");
        _lclose(hFile);
        return 0;
    }
    _lclose(hFile);
    return 1;
}

BOOL ReadMetafileFile(LPSTR lpszPath) {
    char szDrive[3], szDir[PATH_SIZE], szName[14], szExt[6];

    SplitChosenPath(lpszPath, szDrive, szDir, szName, szExt);
    if (lstrcmp(szExt, "WMF") == 0)
        return ReadWindowsMetafile(lpszPath, szName, szExt);
    if (lstrcmp(szExt, "CLP") == 0)
        return ReadClipboardFile(lpszPath, szName, szExt);
    return 0;
}

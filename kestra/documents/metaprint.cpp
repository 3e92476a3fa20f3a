// A metafile printed on one page, stretched over the printable area as its source asks: a
// placeable file's bounding box, a clipboard picture's mapping mode and extents, or, for a plain
// file, only its own records. Metafile -> Clipboard hands the picture to the clipboard.
#include "../shell/kestra.h"

// Plays one metafile onto a single page of the default printer, or wraps it in a METAFILEPICT for
// the clipboard. MetafileCommand picks the path; both ask for a file, let ReadMetafileFile fill
// the shared metafile state, and open a plain file themselves, because the reader leaves only
// in-memory pictures in CurrentMetafile. Printing then runs inside BeginPrintJob and EndPrintJob,
// where the two mode flags select the mapping before the records are played. The two instance
// thunks here belong to the running job and live until its document has ended or been given up.
static FARPROC MetaAbortProcInstance;
static FARPROC MetaDialogInstance;

// Called only once GDI and the abort dialog can no longer call back through the thunks: after
// ENDDOC or ABORTDOC and the dialog's end, or when the job or dialog never started.
static void FreeMetaProcInstances(void) {
    FreeProcInstance(MetaAbortProcInstance);
    FreeProcInstance(MetaDialogInstance);
    MetaAbortProcInstance = NULL;
    MetaDialogInstance = NULL;
}

// The window origin is the box's own top left corner, so that corner lands on device point 0,0,
// and the viewport is the whole printable area. Width and height are scaled independently, so the
// picture's proportions are not kept.
void SetPlaceableMapping(HDC hPrnDC, PLACEABLEHEADER* lpHeader) {
    short nLeft = lpHeader->left < 0 ? -lpHeader->left : lpHeader->left;
    short nRight = lpHeader->right < 0 ? -lpHeader->right : lpHeader->right;
    short nTop = lpHeader->top < 0 ? -lpHeader->top : lpHeader->top;
    short nBottom = lpHeader->bottom < 0 ? -lpHeader->bottom : lpHeader->bottom;

    SetMapMode(hPrnDC, MM_ANISOTROPIC);
    SetWindowOrg(hPrnDC, lpHeader->left, lpHeader->top);
    SetWindowExt(hPrnDC, nLeft + nRight, nTop + nBottom);
    SetViewportOrg(hPrnDC, 0, 0);
    SetViewportExt(hPrnDC, GetDeviceCaps(hPrnDC, HORZRES), GetDeviceCaps(hPrnDC, VERTRES));
}

// In the fixed-unit modes GDI ignores extents, so only the mode and origin are set and the picture
// keeps its physical size. The two scalable modes need a viewport extent as well.
void SetPictureMapping(HDC hPrnDC, METAFILEPICT* lpPicture) {
    SetMapMode(hPrnDC, lpPicture->mm);
    SetViewportOrg(hPrnDC, 0, 0);
    // For MM_ISOTROPIC the window extent must come before the viewport extent, because GDI shrinks
    // the viewport to keep both axes equal using the window extent in force. With a zero in either
    // extent, the device context's default window extent stays. For MM_ANISOTROPIC the window
    // extent is left to the metafile's own records.
    if (lpPicture->mm == MM_ISOTROPIC) {
        if (lpPicture->xExt && lpPicture->yExt)
            SetWindowExt(hPrnDC, lpPicture->xExt, lpPicture->yExt);
        SetViewportExt(hPrnDC, GetDeviceCaps(hPrnDC, HORZRES), GetDeviceCaps(hPrnDC, VERTRES));
    } else if (lpPicture->mm == MM_ANISOTROPIC)
        SetViewportExt(hPrnDC, GetDeviceCaps(hPrnDC, HORZRES), GetDeviceCaps(hPrnDC, VERTRES));
}

static BOOL PrintMetafileJob(void) {
    char szText[PATH_SIZE + 40];
    HDC hPrnDC;
    short nStatus;

    hPrnDC = CreateDefaultPrinterDC();
    if (!hPrnDC) {
        wsprintf(szText, "Cannot print %s", (LPSTR)MetafileTitle);
        MessageBox(MainWindow, szText, "Kestra", MB_ICONSTOP);
        return 0;
    }
    MetaAbortProcInstance = MakeProcInstance((FARPROC)ABORTPROC, ProgramInstance);
    MetaDialogInstance = MakeProcInstance((FARPROC)AbortDialogProc, ProgramInstance);
    // The abort procedure is registered before STARTDOC so that it is in place for the whole
    // document.
    Escape(hPrnDC, SETABORTPROC, 0, (LPCSTR)MetaAbortProcInstance, NULL);

    // The 8 is the length of "Metafile" without its terminating zero. A negative result means no
    // document was started, so that path frees the thunks and the device context but sends no
    // ABORTDOC.
    nStatus = Escape(hPrnDC, STARTDOC, 8, "Metafile", NULL);
    if (nStatus < 0) {
        MessageBox(MainWindow, "Unable to start print job", "Kestra", MB_ICONSTOP);
        FreeMetaProcInstances();
        DeleteDC(hPrnDC);
        return 0;
    }

    // Cleared before the dialog exists, so a cancel left from an earlier job cannot suppress this
    // one.
    PrintAborted = 0;
    AbortDialogWindow =
        CreateDialog(ProgramInstance, "Printing", MainWindow, (DLGPROCPTR)MetaDialogInstance);
    if (!AbortDialogWindow) {
        MessageBox(MainWindow, "Unable to create abort window.", "Kestra", MB_ICONSTOP);
        // The document already started is given up, and nothing of the job is kept.
        Escape(hPrnDC, ABORTDOC, 0, NULL, NULL);
        FreeMetaProcInstances();
        DeleteDC(hPrnDC);
        return 0;
    }
    SetDlgItemText(AbortDialogWindow, 401, "Kestra Metafile");
    wsprintf(szText, "on %s on %s", (LPSTR)PrintDeviceName, (LPSTR)PrintPortName);
    SetDlgItemText(AbortDialogWindow, 402, szText);
    ShowWindow(AbortDialogWindow, SW_SHOWNORMAL);
    // Disabling the main window makes the modeless abort dialog act as a modal one: no second
    // command can start while this job uses the shared state.
    EnableWindow(MainWindow, FALSE);

    if (!PrintAborted) {
        // The reader's flags make these three cases exclusive: a placeable file sets both flags, a
        // clipboard picture only MetafileInMemory, and a plain file neither. The mapping has to
        // stand before PlayMetaFile, since the records draw through it.
        if (MetafileIsPlaceable)
            SetPlaceableMapping(hPrnDC, &PlaceableHeader);
        if (MetafileInMemory && !MetafileIsPlaceable)
            SetPictureMapping(hPrnDC, &PicturePrintFormat);
        // Only the viewport is fixed here; a plain file's own window records supply the logical
        // extent that is stretched over it.
        if (!MetafileInMemory) {
            SetMapMode(hPrnDC, MM_ANISOTROPIC);
            SetViewportOrg(hPrnDC, 0, 0);
            SetViewportExt(hPrnDC, GetDeviceCaps(hPrnDC, HORZRES), GetDeviceCaps(hPrnDC, VERTRES));
        }
        if (CurrentMetafile)
            PlayMetaFile(hPrnDC, CurrentMetafile);
    }
    Escape(hPrnDC, NEWFRAME, 0, NULL, NULL);
    Escape(hPrnDC, ENDDOC, 0, NULL, NULL);

    // Enabled again before the dialog is destroyed; otherwise Windows would find the main window
    // disabled and could activate another program's window.
    EnableWindow(MainWindow, TRUE);
    DestroyWindow(AbortDialogWindow);
    AbortDialogWindow = NULL;
    FreeMetaProcInstances();
    DeleteDC(hPrnDC);
    return 1;
}

// The job has several early returns, so it is wrapped here to pair every BeginPrintJob with one
// EndPrintJob.
BOOL PrintMetafilePicture(void) {
    BOOL fPrinted;

    BeginPrintJob();
    fPrinted = PrintMetafileJob();
    EndPrintJob();
    return fPrinted;
}

// A plain file's metafile is opened for one command and closed after it.
static void ClosePlainMetafile(void) {
    // In-memory metafiles are left alone; DropOwnedMetafile releases them when the next file is
    // read. For a metafile opened from disk, DeleteMetaFile frees the handle and leaves the file
    // itself intact.
    if (!MetafileInMemory && CurrentMetafile) {
        DeleteMetaFile(CurrentMetafile);
        CurrentMetafile = NULL;
    }
}

static LRESULT PrintMetafileFile(HWND hWnd) {
    char szPath[PATH_SIZE];

    if (!DefaultPrinterGate(hWnd))
        return 0;
    if (ChooseOpenFile(hWnd, szPath, "Kestra - Metafile->Printer", "WMF", 2) != 0)
        return 0;
    SavedCursor = SetCursor(WaitCursor);
    if (ReadMetafileFile(szPath)) {
        if (!MetafileInMemory)
            CurrentMetafile = GetMetaFile(szPath);
        PrintMetafilePicture();
        ClosePlainMetafile();
    }
    SetCursor(SavedCursor);
    return 0;
}

static LRESULT MetafileToClipboard(HWND hWnd) {
    char szPath[PATH_SIZE];
    HGLOBAL hPicture;
    METAFILEPICT FAR* lpPicture;
    HDC hDisplayDC;

    if (ChooseOpenFile(hWnd, szPath, "Kestra - Metafile->Clipboard", "WMF", 2) != 0)
        return 0;
    SavedCursor = SetCursor(WaitCursor);
    if (ReadMetafileFile(szPath)) {
        if (!MetafileInMemory)
            CurrentMetafile = GetMetaFile(szPath);
        // The clipboard needs a moveable block, and it must be unlocked before it is handed over.
        hPicture = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(METAFILEPICT));
        if (hPicture) {
            lpPicture = (METAFILEPICT FAR*)GlobalLock(hPicture);
            hDisplayDC = CreateDC("DISPLAY", NULL, NULL, NULL);
            lpPicture->mm = MM_ANISOTROPIC;
            lpPicture->xExt = GetDeviceCaps(hDisplayDC, HORZRES);
            lpPicture->yExt = GetDeviceCaps(hDisplayDC, VERTRES);
            lpPicture->hMF = CurrentMetafile;
            DeleteDC(hDisplayDC);
            GlobalUnlock(hPicture);
            OpenClipboard(hWnd);
            EmptyClipboard();
            SetClipboardData(CF_METAFILEPICT, hPicture);
            CloseClipboard();
            // The clipboard owns the picture and its metafile now.
            CurrentMetafile = NULL;
        } else
            ClosePlainMetafile();
    }
    SetCursor(SavedCursor);
    return 0;
}

BOOL IsMetafileCommand(WORD wCommand) {
    return wCommand == IDM_METAFILEPRINT || wCommand == IDM_METAFILECLIP;
}

// Anything but the print command is taken as the clipboard command, so callers should test with
// IsMetafileCommand first.
LRESULT MetafileCommand(HWND hWnd, WORD wCommand) {
    if (wCommand == IDM_METAFILEPRINT)
        return PrintMetafileFile(hWnd);
    return MetafileToClipboard(hWnd);
}

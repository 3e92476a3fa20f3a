// DIB printing: one DIB on one page of the default printer, through the driver's banding
// interface where it has one, with the library's modeless abort dialog while the job runs.
#include "quillmar_internal.h"

#define IDD_PRNTEXT1 401
#define IDD_PRNTEXT2 402
#define IDD_PRNTEXT3 403
#define MAX_JOBNAME 31

HWND AbortDialog;
WORD PrintAbortFlag;
char PrinterNameText[50];
char PrinterPortText[50];

typedef struct tagBANDINFOSTRUCT {
    BOOL fGraphics;
    BOOL fText;
    RECT GraphicsRect;
} BANDINFOSTRUCT;

// A token ends at any of the delimiters; runs of delimiters count as one and leading ones are
// skipped, so no token is ever empty. *lplpNext is where the next search starts; a search that has
// nowhere to continue finds nothing.
LPSTR NextToken(LPSTR lpText, LPCSTR lpDelimiters, LPSTR FAR* lplpNext) {
    if (!lpText && !*lplpNext)
        return NULL;
    return strtok_r(lpText, lpDelimiters, lplpNext);
}

HDC PrinterDCFromProfile(void) {
    char szPrinter[64];
    LPSTR lpNext = NULL;
    LPSTR szDevice;
    LPSTR szDriver;
    LPSTR szOutput;

    GetProfileString("windows", "device", "", szPrinter, sizeof(szPrinter));
    szDevice = NextToken(szPrinter, ",", &lpNext);
    szDriver = szDevice ? NextToken(NULL, ", ", &lpNext) : NULL;
    szOutput = szDriver ? NextToken(NULL, ", ", &lpNext) : NULL;
    if (!szOutput)
        return NULL;
    lstrcpyn(PrinterNameText, szDevice, sizeof(PrinterNameText));
    lstrcpyn(PrinterPortText, szOutput, sizeof(PrinterPortText));
    return CreateDC(szDriver, szDevice, szOutput, NULL);
}

// A page coordinate from the floating-point page arithmetic: truncated toward zero, then kept to
// 16 bits as the rectangle's fields are.
static short ToShort(double value) {
    if (value >= 2147483647.0)
        value = 2147483647.0;
    if (value <= -2147483648.0)
        value = -2147483648.0;
    return (short)(LONG)value;
}

// The largest rectangle of the picture's proportions, in inches, that the page holds. The fitted
// extents are compared before they are cut to 16 bits: a picture many times taller than wide has
// a height at full width beyond 32767, which must choose the full height, not wrap.
static void BestFitRect(LPRECT lpPrintRect, double w, double h, double W, double H, double PX,
                        double PY) {
    double dHeightFit = (double)(LONG)(W * (h * PY) / (w * PX));
    double dWidthFit = (double)(LONG)(H * (w * PX) / (h * PY));

    if (dHeightFit > H) {
        lpPrintRect->right = ToShort(dWidthFit);
        lpPrintRect->bottom = ToShort(H);
    } else {
        lpPrintRect->right = ToShort(W);
        lpPrintRect->bottom = ToShort(dHeightFit);
    }
}

void ComputePrintRect(HDC hDC, LPRECT lpPrintRect, WORD wPrintOpt, DWORD cxDIB, DWORD cyDIB) {
    short cxPage, cyPage;
    short nPrnXPix, nPrnYPix;
    short nDisplayXPix, nDisplayYPix;
    short nXScale, nYScale;
    double w, h, W, H, PX, PY, dRight, dBottom;
    HDC hDisplayDC;

    cxPage = GetDeviceCaps(hDC, HORZRES);
    cyPage = GetDeviceCaps(hDC, VERTRES);
    nPrnXPix = GetDeviceCaps(hDC, LOGPIXELSX);
    nPrnYPix = GetDeviceCaps(hDC, LOGPIXELSY);
    nXScale = lpPrintRect->left;
    nYScale = lpPrintRect->top;
    lpPrintRect->left = 0;
    lpPrintRect->top = 0;

    w = (double)(LONG)cxDIB;
    h = (double)(LONG)cyDIB;
    W = cxPage;
    H = cyPage;
    PX = nPrnXPix;
    PY = nPrnYPix;

    switch (wPrintOpt) {
    case PW_DISPLAYSIZE:
        hDisplayDC = CreateDC("DISPLAY", NULL, NULL, NULL);
        nDisplayXPix = GetDeviceCaps(hDisplayDC, LOGPIXELSX);
        nDisplayYPix = GetDeviceCaps(hDisplayDC, LOGPIXELSY);
        DeleteDC(hDisplayDC);
        dRight = (double)(LONG)(w * PX / nDisplayXPix);
        dBottom = (double)(LONG)(h * PY / nDisplayYPix);
        // A picture with more pixels than the page, or one whose display size would leave the
        // printable area in either direction, is fitted instead.
        if (w <= W && h <= H && dRight <= W && dBottom <= H) {
            lpPrintRect->right = ToShort(dRight);
            lpPrintRect->bottom = ToShort(dBottom);
            break;
        }
        BestFitRect(lpPrintRect, w, h, W, H, PX, PY);
        break;
    case PW_BESTFIT:
        BestFitRect(lpPrintRect, w, h, W, H, PX, PY);
        break;
    case PW_SCALE:
        lpPrintRect->right = (short)((short)LOWORD(cxDIB) * nXScale);
        lpPrintRect->bottom = (short)((short)LOWORD(cyDIB) * nYScale);
        break;
    default:
        lpPrintRect->right = cxPage;
        lpPrintRect->bottom = cyPage;
        break;
    }
}

short PrintDibBand(HDC hDC, LPRECT lpRectOut, LPRECT lpRectClip, BOOL fDoText, BOOL fDoGraphics,
                   LPSTR lpDIBHdr, LPSTR lpDIBBits) {
    LPBITMAPINFOHEADER lpbi = (LPBITMAPINFOHEADER)lpDIBHdr;
    RECT rect;
    double xScale, yScale;
    short nXOriginDIB, nYOriginDIB, nXRightDIB, nYBottomDIB;

    (void)fDoText;
    if (!fDoGraphics)
        return 0;
    xScale = (double)RECTWIDTH(lpRectOut) / (double)lpbi->biWidth;
    yScale = (double)RECTHEIGHT(lpRectOut) / (double)lpbi->biHeight;
    IntersectRect(&rect, lpRectOut, lpRectClip);
    if (IsRectEmpty(&rect))
        return 0;

    nXOriginDIB = ToShort((rect.left - lpRectOut->left) / xScale + 0.5);
    nYOriginDIB = ToShort((rect.top - lpRectOut->top) / yScale + 0.5);
    nXRightDIB = ToShort(RECTWIDTH(&rect) / xScale + nXOriginDIB + 0.5);
    nYBottomDIB = ToShort(RECTHEIGHT(&rect) / yScale + nYOriginDIB + 0.5);
    // Each edge is rounded on its own, which can carry a band's source a row or a column past
    // the picture: the band would then show a strip from outside it. The source stays inside.
    if (nXRightDIB > lpbi->biWidth)
        nXRightDIB = (short)lpbi->biWidth;
    if (nYBottomDIB > lpbi->biHeight)
        nYBottomDIB = (short)lpbi->biHeight;

    if (!StretchDIBits(hDC, rect.left, rect.top, RECTWIDTH(&rect), RECTHEIGHT(&rect), nXOriginDIB,
                       (short)(lpbi->biHeight - nYBottomDIB), (short)(nXRightDIB - nXOriginDIB),
                       (short)(nYBottomDIB - nYOriginDIB), lpDIBBits, (LPBITMAPINFO)lpbi,
                       DIB_RGB_COLORS, SRCCOPY))
        return ERR_STRETCHDIBITS;
    return 0;
}

// Ends a job that failed before its end: the dialog, the printer context and the DIB's lock go.
static short FailPrint(HDC hPrnDC, HANDLE hDIB, short wErr) {
    DestroyWindow(AbortDialog);
    DeleteDC(hPrnDC);
    GlobalUnlock(hDIB);
    return wErr;
}

short _PRINTDIB(HANDLE hDIB, WORD fPrintOpt, WORD wXScale, WORD wYScale, LPSTR lpszJobName) {
    LPBITMAPINFOHEADER lpbi;
    LPSTR lpBits;
    HDC hPrnDC;
    RECT rPrint;
    RECT rBand;
    BANDINFOSTRUCT bi;
    char szJob[MAX_JOBNAME + 1];
    char szBuf[80];
    WORD wEscape;
    BOOL bBandInfoDevice;
    short nBandCount;
    short wErr;

    if (!hDIB)
        return ERR_INVALIDHANDLE;
    lpbi = (LPBITMAPINFOHEADER)GlobalLock(hDIB);
    if (!lpbi)
        return ERR_LOCK;
    lpBits = _FINDDIBBITS((LPSTR)lpbi);

    // A picture without pixels has no size on the page: the page arithmetic would divide by zero.
    // A block shorter than its header claims would print memory from beyond the picture.
    if (lpbi->biWidth <= 0 || lpbi->biHeight <= 0 || !DibFitsBlock(hDIB, lpbi)) {
        GlobalUnlock(hDIB);
        return ERR_STRETCHDIBITS;
    }

    hPrnDC = PrinterDCFromProfile();
    if (!hPrnDC) {
        GlobalUnlock(hDIB);
        return ERR_GETDC;
    }
    SetStretchBltMode(hPrnDC, COLORONCOLOR);
    rPrint.left = (short)wXScale;
    rPrint.top = (short)wYScale;
    ComputePrintRect(hPrnDC, &rPrint, fPrintOpt, (DWORD)lpbi->biWidth, (DWORD)lpbi->biHeight);

    AbortDialog = CreateDialog(LibraryInstance, "Printing", GetFocus(), (DLGPROCPTR)PRINTABORTDLG);
    lstrcpyn(szJob, lpszJobName ? lpszJobName : "", sizeof(szJob));
    wsprintf(szBuf, "Printing '%s'", (LPSTR)szJob);
    SetDlgItemText(AbortDialog, IDD_PRNTEXT1, szBuf);
    PrintAbortFlag = 0;

    if (Escape(hPrnDC, SETABORTPROC, 0, (LPSTR)PRINTABORTPROC, NULL) < 0)
        return FailPrint(hPrnDC, hDIB, ERR_SETABORTPROC);
    if (Escape(hPrnDC, STARTDOC, (short)lstrlen(szJob), szJob, NULL) < 0)
        return FailPrint(hPrnDC, hDIB, ERR_STARTDOC);

    bi.fGraphics = TRUE;
    bi.fText = TRUE;
    bi.GraphicsRect = rPrint;
    wErr = 0;

    wEscape = NEXTBAND;
    if (Escape(hPrnDC, QUERYESCSUPPORT, sizeof(WORD), (LPSTR)&wEscape, NULL)) {
        wEscape = BANDINFO;
        bBandInfoDevice = Escape(hPrnDC, QUERYESCSUPPORT, sizeof(WORD), (LPSTR)&wEscape, NULL) != 0;
        nBandCount = 0;
        // A negative answer (a driver error, a cancelled job) ends the bands like a 0 does, and
        // the band counter bounds the loop: a driver that never hands out an empty band cannot
        // hold the job forever.
        if (Escape(hPrnDC, NEXTBAND, 0, NULL, (LPSTR)&rBand) > 0) {
            while (!IsRectEmpty(&rBand) && nBandCount < 32767) {
                if (bBandInfoDevice)
                    Escape(hPrnDC, BANDINFO, sizeof(BANDINFOSTRUCT), (LPSTR)&bi, (LPSTR)&bi);
                nBandCount++;
                wsprintf(szBuf, "Printing Band Number %d", nBandCount);
                SetDlgItemText(AbortDialog, IDD_PRNTEXT3, szBuf);
                wErr = PrintDibBand(hPrnDC, &rPrint, &rBand, bi.fText, bi.fGraphics, (LPSTR)lpbi,
                                    lpBits);
                if (Escape(hPrnDC, NEXTBAND, 0, NULL, (LPSTR)&rBand) <= 0)
                    break;
            }
        }
    } else {
        rBand = rPrint;
        SetDlgItemText(AbortDialog, IDD_PRNTEXT3, "Sending bitmap to printer...");
        wErr = PrintDibBand(hPrnDC, &rPrint, &rBand, TRUE, TRUE, (LPSTR)lpbi, lpBits);
        if (Escape(hPrnDC, NEWFRAME, 0, NULL, NULL) < 0)
            return FailPrint(hPrnDC, hDIB, ERR_NEWFRAME);
    }

    if (!PrintAbortFlag) {
        if (Escape(hPrnDC, ENDDOC, 0, NULL, NULL) < 0)
            wErr = ERR_ENDDOC;
        DestroyWindow(AbortDialog);
    }
    DeleteDC(hPrnDC);
    GlobalUnlock(hDIB);
    return wErr;
}

BOOL PRINTABORTPROC(HDC hPrnDC, short nCode) {
    MSG msg;

    (void)hPrnDC;
    (void)nCode;
    while (!PrintAbortFlag && PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
        if (!IsDialogMessage(AbortDialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    return !PrintAbortFlag;
}

BOOL PRINTABORTDLG(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    char szBuf[128];

    (void)wParam;
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG:
        wsprintf(szBuf, "on %s on %s", (LPSTR)PrinterNameText, (LPSTR)PrinterPortText);
        SetDlgItemText(hDlg, IDD_PRNTEXT2, szBuf);
        SetFocus(GetDlgItem(hDlg, IDCANCEL));
        return TRUE;
    case WM_COMMAND:
        PrintAbortFlag = 1;
        DestroyWindow(hDlg);
        return TRUE;
    }
    return FALSE;
}

short _PRINTWINDOW(HWND hWnd, WORD fPrintArea, WORD fPrintOpt, WORD wXScale, WORD wYScale,
                   LPSTR lpszJobName) {
    HANDLE hDIB;
    short wReturn;

    if (!hWnd)
        return ERR_INVALIDHANDLE;
    hDIB = _COPYWINDOWTODIB(hWnd, fPrintArea);
    if (!hDIB)
        return ERR_DIBFUNCTION;
    wReturn = _PRINTDIB(hDIB, fPrintOpt, wXScale, wYScale, lpszJobName);
    _DESTROYDIB(hDIB);
    return wReturn;
}

short _PRINTSCREEN(LPRECT lpRect, WORD fPrintOpt, WORD wXScale, WORD wYScale, LPSTR lpszJobName) {
    HANDLE hDIB;
    short wReturn;

    hDIB = _COPYSCREENTODIB(lpRect);
    if (!hDIB)
        return ERR_DIBFUNCTION;
    wReturn = _PRINTDIB(hDIB, fPrintOpt, wXScale, wYScale, lpszJobName);
    _DESTROYDIB(hDIB);
    return wReturn;
}

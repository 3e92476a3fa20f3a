// The printer report: the default printer's current driver settings, one labelled line each, in
// one message box. Nothing is changed.
#include "../shell/kestra.h"

// Reads the default printer's settings through its driver and turns them into readable text.
// PrinterInformation allocates the text buffers, opens the driver, has it fill a DEVMODE and
// passes that to BuildReport. BuildReport composes each line in a scratch buffer and appends it to
// the report, with the static tables translating coded fields into words. The driver is closed
// before any result is shown, so the message box depends only on the finished text.
#define REPORT_SIZE 1024
// Counts the terminator, so a line holds 63 characters. Twelve setting lines with their newlines
// need at most 768 bytes and the heading 65, which leaves room in REPORT_SIZE for the closing
// rule.
#define LINE_SIZE 64
#define NUMBER_SIZE 64

typedef struct tagVALUETEXT {
    short nValue;
    LPCSTR lpszText;
} VALUETEXT;

static const VALUETEXT OrientationTexts[] = {
    {1, "Portrait"},
    {2, "Landscape"},
};

// The blank after \xBE in entry 22 must stay apart from the escape: a hex digit directly behind it
// would be read as part of the character code.
static const VALUETEXT PaperTexts[] = {
    {1, "Letter 8 1/2 x 11 in"},
    {2, "Letter Small 8 1/2 x 11 in"},
    {3, "Tabloid 11 x 17 in"},
    {4, "Ledger 17 x 11 in"},
    {5, "Legal 8 1/2 x 14 in"},
    {6, "Statement 5 1/2 x 8 1/2 in"},
    {7, "Executive 7 1/4 x 10 1/2 in"},
    {8, "A3 297 x 420 mm"},
    {9, "A4 210 x 297 mm"},
    {10, "A4 Small 210 x 297 mm"},
    {11, "A5 148 x 210 mm"},
    {12, "B4 250 x 354"},
    {13, "B5 182 x 257 mm"},
    {14, "Folio 8 1/2 x 13 in"},
    {15, "Quarto 215 x 275 mm"},
    {16, "10x14 in"},
    {17, "11x17 in"},
    {18, "Note 8 1/2 x 11 in"},
    {19, "Envelope #9 3 7/8 x 8 7/8"},
    {20, "Envelope #10 4 1/8 x 9 1/2"},
    {21, "Envelope #11 4 1/2 x 10 3/8"},
    {22, "Envelope #12 4 \xBE x 11"},
    {23, "Envelope #14 5 x 11 1/2"},
    {24, "C size sheet"},
    {25, "D size sheet"},
    {26, "E size sheet"},
    {27, "Envelope DL 110 x 220mm"},
    {28, "Envelope C5 162 x 229 mm"},
    {29, "Envelope C3  324 x 458 mm"},
    {30, "Envelope C4  229 x 324 mm"},
    {31, "Envelope C6  114 x 162 mm"},
    {32, "Envelope C65 114 x 229 mm"},
    {33, "Envelope B4  250 x 353 mm"},
    {34, "Envelope B5  176 x 250 mm"},
    {35, "Envelope B6  176 x 125 mm"},
    {36, "Envelope 110 x 230 mm"},
    {37, "Envelope Monarch 3.875 x 7.5 in"},
    {38, "6 3/4 Envelope 3 5/8 x 6 1/2 in"},
    {39, "US Std Fanfold 14 7/8 x 11 in"},
    {40, "German Std Fanfold 8 1/2 x 12 in"},
    {41, "German Legal Fanfold 8 1/2 x 13 in"},
};

// The codes jump from 11 to 14, so a code cannot serve as an index; 12, for example, comes out as
// "Unknown".
static const VALUETEXT SourceTexts[] = {
    {1, "Upper"},         {2, "Lower"},           {3, "Middle"},
    {4, "Manual"},        {5, "Envelope"},        {6, "Envelope Manual"},
    {7, "Auto"},          {8, "Tractor"},         {9, "Small Format"},
    {10, "Large Format"}, {11, "Large Capacity"}, {14, "Cassette"},
};

// These codes are negative, which is why nValue and the lookup use a signed short.
static const VALUETEXT QualityTexts[] = {
    {-1, "Draft"},
    {-2, "Low"},
    {-3, "Medium"},
    {-4, "High"},
};

static const VALUETEXT ColorTexts[] = {
    {1, "Monochrome"},
    {2, "Color"},
};

static const VALUETEXT DuplexTexts[] = {
    {1, "Simplex"},
    {2, "Vertical"},
    {3, "Horizontal"},
};

static const VALUETEXT TrueTypeTexts[] = {
    {1, "Bitmap - Print as Graphics"},
    {2, "Download - Print as soft fonts"},
    {3, "Substitute device fonts"},
};

// Expands to two arguments, the table and its entry count, so TEXTS(ColorTexts) passes 2 as the
// count. It needs the array itself; with a pointer, sizeof would give a wrong count.
#define TEXTS(table) table, sizeof(table) / sizeof(table[0])

static LPCSTR ValueText(const VALUETEXT* lpTable, WORD wCount, short nValue) {
    WORD i;

    for (i = 0; i < wCount; i++)
        if (lpTable[i].nValue == nValue)
            return lpTable[i].lpszText;
    return "Unknown";
}

// Appends as much of lpszText as the buffer of wSize bytes holds.
static void AppendText(LPSTR lpszOut, LPCSTR lpszText, WORD wSize) {
    WORD wLength = (WORD)lstrlen(lpszOut);

    // With 60 characters in a 64-byte buffer, three more and the terminator fit; with 63 there is
    // no room and the text stays as it is.
    if (wLength + 1 < wSize)
        lstrcpyn(lpszOut + wLength, lpszText, wSize - wLength);
}

// Overwrites lpszLine, so lpszValue must not point into it. An overlong value is cut at the line's
// limit, but the newline goes straight to the report and still ends the line.
static void AppendLine(LPSTR lpszReport, LPSTR lpszLine, LPCSTR lpszLabel, LPCSTR lpszValue) {
    lstrcpyn(lpszLine, lpszLabel, LINE_SIZE);
    AppendText(lpszLine, lpszValue, LINE_SIZE);
    AppendText(lpszReport, lpszLine, REPORT_SIZE);
    AppendText(lpszReport, "\n", REPORT_SIZE);
}

// The digits get their own buffer because AppendLine fills the line buffer with the label before
// it reads the value. A short needs at most six characters, as in -32768.
static void AppendNumberLine(LPSTR lpszReport, LPSTR lpszLine, LPSTR lpszNumber, LPCSTR lpszLabel,
                             short nValue) {
    wsprintf(lpszNumber, "%d", nValue);
    AppendLine(lpszReport, lpszLine, lpszLabel, lpszNumber);
}

static void BuildReport(LPSTR lpszReport, LPSTR lpszLine, LPSTR lpszNumber, PRINTERDRIVER* lpPd,
                        const DEVMODE* lpDm) {
    lpszReport[0] = '\0';
    // Name, blanks and port share one line's limit, so a very long name shortens the port or
    // pushes it out.
    lstrcpyn(lpszLine, lpPd->lpszName, LINE_SIZE);
    AppendText(lpszLine, "     ", LINE_SIZE);
    AppendText(lpszLine, lpPd->lpszPort, LINE_SIZE);
    AppendText(lpszReport, lpszLine, REPORT_SIZE);
    AppendText(lpszReport, "\n\n", REPORT_SIZE);

    AppendLine(lpszReport, lpszLine,
               "Orientation:           ", ValueText(TEXTS(OrientationTexts), lpDm->dmOrientation));
    AppendLine(lpszReport, lpszLine,
               "Paper Size:           ", ValueText(TEXTS(PaperTexts), lpDm->dmPaperSize));
    // Length and width are printed as DEVMODE holds them, in tenths of a millimetre: 2970 stands
    // for 297 mm.
    AppendNumberLine(lpszReport, lpszLine, lpszNumber, "Paper Length:       ", lpDm->dmPaperLength);
    AppendNumberLine(lpszReport, lpszLine, lpszNumber, "Paper Width:         ", lpDm->dmPaperWidth);
    AppendNumberLine(lpszReport, lpszLine, lpszNumber, "Paper Scale:         ", lpDm->dmScale);
    AppendNumberLine(lpszReport, lpszLine, lpszNumber, "Copies:                 ", lpDm->dmCopies);
    AppendLine(lpszReport, lpszLine,
               "Bin:                       ", ValueText(TEXTS(SourceTexts), lpDm->dmDefaultSource));
    AppendLine(lpszReport, lpszLine,
               "Print Quality:         ", ValueText(TEXTS(QualityTexts), lpDm->dmPrintQuality));
    AppendLine(lpszReport, lpszLine,
               "Color:                    ", ValueText(TEXTS(ColorTexts), lpDm->dmColor));
    AppendLine(lpszReport, lpszLine,
               "Duplex:                 ", ValueText(TEXTS(DuplexTexts), lpDm->dmDuplex));
    AppendNumberLine(lpszReport, lpszLine, lpszNumber, "YResolution:        ", lpDm->dmYResolution);
    AppendLine(lpszReport, lpszLine,
               "True Type Option: ", ValueText(TEXTS(TrueTypeTexts), lpDm->dmTTOption));
    AppendText(lpszReport, "____________________________________\n", REPORT_SIZE);
}

LRESULT PrinterInformation(HWND hWnd) {
    PRINTERDRIVER pd;
    HLOCAL hTexts;
    LPSTR lpszReport;
    LPSTR lpszLine;
    LPSTR lpszNumber;
    LPDEVMODE lpDevMode;
    HGLOBAL hDevMode;

    if (!DefaultPrinterGate(hWnd))
        return DefWindowProc(hWnd, WM_COMMAND, IDM_PRINTERINFO, 0);

    // One block holds all three buffers, at offsets 0, 1024 and 1088, so a single unlock and free
    // releases them. LHND memory is movable, so the pointers hold only while the block is locked.
    hTexts = LocalAlloc(LHND, REPORT_SIZE + LINE_SIZE + NUMBER_SIZE);
    if (!hTexts)
        return 0;
    lpszReport = (LPSTR)LocalLock(hTexts);
    lpszLine = lpszReport + REPORT_SIZE;
    lpszNumber = lpszLine + LINE_SIZE;

    if (OpenPrinterDriver(&pd) != DRIVER_OPENED) {
        MessageBox(hWnd, "An error has occurred accessing printer info", "Kestra", MB_ICONSTOP);
        LocalUnlock(hTexts);
        LocalFree(hTexts);
        return 0;
    }
    lpDevMode = AllocDevMode(&pd, &hDevMode);
    if (lpDevMode) {
        // DM_COPY alone has the driver write its current settings into lpDevMode; without a prompt
        // or update flag it shows no dialog and stores nothing.
        pd.lpfnExtDeviceMode(MainWindow, pd.hDriver, lpDevMode, pd.lpszName, pd.lpszPort, NULL,
                             NULL, DM_COPY);
        BuildReport(lpszReport, lpszLine, lpszNumber, &pd, lpDevMode);
    }
    ClosePrinterDriver(&pd);
    FreeDevMode(hDevMode);

    // The pointer serves here only as a sign of whether a report was built; its memory has already
    // been handed to FreeDevMode and must not be read.
    if (lpDevMode)
        MessageBox(hWnd, lpszReport, "Kestra", MB_OK);
    else
        MessageBox(hWnd, "An error has occurred accessing printer info", "Kestra", MB_ICONSTOP);
    // The text must stay locked until the message box has returned, since the box is given a
    // pointer into this block.
    LocalUnlock(hTexts);
    LocalFree(hTexts);
    return 0;
}

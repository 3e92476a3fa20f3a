// Print Manager: the session's printers, each with its jobs below it (document, pages, size,
// state with the page being sent or the host printer's state for a job sent on to one, and the
// file it was written to), kept up to date as the jobs progress. Pause and Resume hold and let go
// the selected printer or job, Delete cancels the selected job (a job that has ended leaves the
// list).
#include <string.h>

#include <windows.h>
#include <w16/api_spooler.h>
#include <w16/module.h>

#define IDC_QUEUE 100
#define IDC_PAUSE 101
#define IDC_RESUME 102
#define IDC_DELETE 103
#define IDC_STATUS 104

#define REFRESH_TIMER 1
#define REFRESH_MS 500

#define MAX_JOBS 256
#define MAX_PRINTERS 32
#define MAX_LINES (MAX_JOBS + MAX_PRINTERS)
#define LINE_SIZE 640
#define NAME_SIZE 64
#define PORT_SIZE 128

// A list line's data: a printer's index with this bit, or a job's number.
#define PRINTER_LINE 0x8000

typedef struct tagPRINTER {
    char szName[NAME_SIZE];
    char szPort[PORT_SIZE];
} PRINTER;

typedef struct tagQUEUELINE {
    WORD wData;
    char szText[LINE_SIZE];
} QUEUELINE;

static const char szCaption[] = "Print Manager";
static HBRUSH FaceBrush;

// What the list shows; filled again on every refresh and compared with what is shown.
static SPOOLJOB Jobs[MAX_JOBS];
static WORD JobCount;
static PRINTER Printers[MAX_PRINTERS];
static WORD PrinterCount;
static QUEUELINE Lines[MAX_LINES];
static WORD LineCount;

static BOOL SamePrinter(const PRINTER* lpPrinter, LPCSTR lpszName, LPCSTR lpszPort) {
    return lstrcmpi(lpPrinter->szName, lpszName) == 0 && lstrcmpi(lpPrinter->szPort, lpszPort) == 0;
}

static void AddPrinter(LPCSTR lpszName, LPCSTR lpszPort) {
    WORD i;

    for (i = 0; i < PrinterCount; i++)
        if (SamePrinter(&Printers[i], lpszName, lpszPort))
            return;
    if (PrinterCount >= MAX_PRINTERS)
        return;
    lstrcpyn(Printers[PrinterCount].szName, lpszName, NAME_SIZE);
    lstrcpyn(Printers[PrinterCount].szPort, lpszPort, PORT_SIZE);
    PrinterCount++;
}

// The installed printers on their first ports, as WIN.INI's [devices] lists them, then any
// printer and port a job went to that the list does not name (FILE:, a file, a removed printer).
static void ReadPrinters(void) {
    static char szNames[2048];
    char szEntry[160];
    LPSTR lp, lpPort, lpEnd;
    WORD i;

    PrinterCount = 0;
    GetProfileString("devices", NULL, "", szNames, sizeof(szNames));
    for (lp = szNames; *lp; lp += lstrlen(lp) + 1) {
        GetProfileString("devices", lp, "", szEntry, sizeof(szEntry));
        lpPort = strchr(szEntry, ',');
        if (!lpPort)
            continue;
        lpPort++;
        if ((lpEnd = strchr(lpPort, ',')) != NULL)
            *lpEnd = '\0';
        if (*lpPort)
            AddPrinter(lp, lpPort);
    }
    for (i = 0; i < JobCount; i++)
        AddPrinter(Jobs[i].szPrinter, Jobs[i].szPort);
}

static BOOL JobIsLive(const SPOOLJOB* lpJob) {
    return lpJob->wState == SJ_SPOOLING || lpJob->wState == SJ_PRINTING ||
           lpJob->wState == SJ_PAUSED || lpJob->wState == SJ_SENDING;
}

// The host printer a job went to, by the name its connection gives it: "Office" of
// "cups:Office".
static LPCSTR HostName(const SPOOLJOB* lpJob) {
    LPCSTR lpName = strchr(lpJob->szHost, ':');
    return lpName ? lpName + 1 : lpJob->szHost;
}

static void StateText(const SPOOLJOB* lpJob, LPSTR lpszText) {
    switch (lpJob->wState) {
    case SJ_SENDING:
        wsprintf(lpszText, "Sending to %s", (LPSTR)HostName(lpJob));
        break;
    case SJ_SENT:
        wsprintf(lpszText, "Sent to %s as job %lu, %s", (LPSTR)HostName(lpJob), lpJob->dwHostJob,
                 (LPSTR)(lpJob->szHostState[0] ? lpJob->szHostState : "sent"));
        break;
    case SJ_SPOOLING:
        lstrcpy(lpszText, "Spooling");
        break;
    case SJ_PRINTING:
        wsprintf(lpszText, "Printing page %u", lpJob->wSendingPage);
        break;
    case SJ_PAUSED:
        lstrcpy(lpszText, "Paused");
        break;
    case SJ_PRINTED:
        lstrcpy(lpszText, "Printed");
        break;
    case SJ_CANCELLED:
        lstrcpy(lpszText, "Cancelled");
        break;
    default:
        wsprintf(lpszText, "Failed (%d)", lpJob->nStatus);
        break;
    }
}

static LPCSTR FileName(LPCSTR lpszPath) {
    LPCSTR lpName = lpszPath;

    for (; *lpszPath; lpszPath++)
        if (*lpszPath == '\\' || *lpszPath == '/' || *lpszPath == ':')
            lpName = lpszPath + 1;
    return lpName;
}

// "  3 Kestra Screen, 2 pages, 45 KB, Printed, 0003-LPT1.pdf": the size and the file once the
// job's file is written.
static void JobLine(const SPOOLJOB* lpJob, LPSTR lpszLine) {
    char szState[200];
    // The page being sent counts among the job's pages.
    WORD wPages = lpJob->wSendingPage > lpJob->wPages ? lpJob->wSendingPage : lpJob->wPages;
    short n;

    StateText(lpJob, szState);
    n = wsprintf(lpszLine, "  %u %s, %u %s", lpJob->wJob, (LPSTR)lpJob->szDocument, wPages,
                 (LPSTR)(wPages == 1 ? "page" : "pages"));
    if (lpJob->dwSize)
        n += wsprintf(lpszLine + n, ", %lu KB", (lpJob->dwSize + 1023) / 1024);
    n += wsprintf(lpszLine + n, ", %s", (LPSTR)szState);
    if (lpJob->szFile[0])
        wsprintf(lpszLine + n, ", %s", (LPSTR)FileName(lpJob->szFile));
}

// Each printer's line says whether it is held, printing or idle; its jobs follow it.
static void BuildLines(void) {
    WORD i, j;
    BOOL bBusy;
    LPCSTR lpszState;

    LineCount = 0;
    for (i = 0; i < PrinterCount && LineCount < MAX_LINES; i++) {
        PRINTER* lpPrinter = &Printers[i];
        QUEUELINE* lpLine = &Lines[LineCount++];
        bBusy = FALSE;
        for (j = 0; j < JobCount; j++)
            if (JobIsLive(&Jobs[j]) && SamePrinter(lpPrinter, Jobs[j].szPrinter, Jobs[j].szPort))
                bBusy = TRUE;
        lpszState = IsSpoolPrinterHeld(lpPrinter->szName, lpPrinter->szPort) ? "Paused"
                    : bBusy                                                  ? "Printing"
                                                                             : "Idle";
        lpLine->wData = (WORD)(PRINTER_LINE | i);
        wsprintf(lpLine->szText, "%s on %s [%s]", (LPSTR)lpPrinter->szName,
                 (LPSTR)lpPrinter->szPort, (LPSTR)lpszState);
        for (j = 0; j < JobCount && LineCount < MAX_LINES; j++) {
            if (!SamePrinter(lpPrinter, Jobs[j].szPrinter, Jobs[j].szPort))
                continue;
            lpLine = &Lines[LineCount++];
            lpLine->wData = Jobs[j].wJob;
            JobLine(&Jobs[j], lpLine->szText);
        }
    }
}

static const SPOOLJOB* FindJob(WORD wJob) {
    WORD i;

    for (i = 0; i < JobCount; i++)
        if (Jobs[i].wJob == wJob)
            return &Jobs[i];
    return NULL;
}

// The data of the selected line, or 0xFFFF for none.
static WORD Selection(HWND hWnd) {
    HWND hList = GetDlgItem(hWnd, IDC_QUEUE);
    LRESULT nIndex = SendMessage(hList, LB_GETCURSEL, 0, 0);

    if (nIndex < 0)
        return 0xFFFF;
    return (WORD)SendMessage(hList, LB_GETITEMDATA, (WPARAM)nIndex, 0);
}

// The buttons that apply to the selection, and its details in the status line.
static void UpdateButtons(HWND hWnd) {
    WORD wData = Selection(hWnd);
    BOOL bPause = FALSE, bResume = FALSE, bDelete = FALSE;
    char szStatus[400];
    const SPOOLJOB* lpJob;

    szStatus[0] = '\0';
    if (wData != 0xFFFF && (wData & PRINTER_LINE)) {
        PRINTER* lpPrinter = &Printers[wData & ~PRINTER_LINE];
        BOOL bHeld = IsSpoolPrinterHeld(lpPrinter->szName, lpPrinter->szPort);
        bPause = !bHeld;
        bResume = bHeld;
        wsprintf(szStatus, "%s on %s", (LPSTR)lpPrinter->szName, (LPSTR)lpPrinter->szPort);
    } else if (wData != 0xFFFF && (lpJob = FindJob(wData)) != NULL) {
        bPause = lpJob->wState == SJ_SPOOLING || lpJob->wState == SJ_PRINTING;
        bResume = lpJob->wState == SJ_PAUSED;
        bDelete = TRUE;
        // Why a host printer could not take the job, or what its server says of it.
        if (lpJob->szHostMessage[0])
            wsprintf(szStatus, "%s: %s", (LPSTR)lpJob->szDocument, (LPSTR)lpJob->szHostMessage);
        else if (lpJob->szFile[0])
            wsprintf(szStatus, "%s: %s", (LPSTR)lpJob->szDocument, (LPSTR)lpJob->szFile);
        else
            lstrcpy(szStatus, lpJob->szDocument);
    }
    EnableWindow(GetDlgItem(hWnd, IDC_PAUSE), bPause);
    EnableWindow(GetDlgItem(hWnd, IDC_RESUME), bResume);
    EnableWindow(GetDlgItem(hWnd, IDC_DELETE), bDelete);
    SetDlgItemText(hWnd, IDC_STATUS, szStatus);
}

// A line longer than the list is read with its horizontal scroll bar.
static void SetQueueExtent(HWND hList) {
    HDC hdc = GetDC(hList);
    HFONT hFont = (HFONT)SendMessage(hList, WM_GETFONT, 0, 0);
    HGDIOBJ hOld = hFont ? SelectObject(hdc, hFont) : 0;
    WORD wWidest = 0, wWidth, i;

    for (i = 0; i < LineCount; i++) {
        wWidth = LOWORD(GetTextExtent(hdc, Lines[i].szText, (short)lstrlen(Lines[i].szText)));
        if (wWidth > wWidest)
            wWidest = wWidth;
    }
    if (hOld)
        SelectObject(hdc, hOld);
    ReleaseDC(hList, hdc);
    // The items are drawn a little in from the list's edge.
    SendMessage(hList, LB_SETHORIZONTALEXTENT, wWidest + 4, 0);
}

// Reads the queue again and shows it where it changed, keeping the selected line.
static void Refresh(HWND hWnd) {
    HWND hList = GetDlgItem(hWnd, IDC_QUEUE);
    char szShown[LINE_SIZE];
    WORD wSelected = Selection(hWnd);
    BOOL bSame;
    WORD i;

    JobCount = GetSpoolJobs(Jobs, MAX_JOBS);
    if (JobCount > MAX_JOBS)
        JobCount = MAX_JOBS;
    ReadPrinters();
    BuildLines();
    bSame = (WORD)SendMessage(hList, LB_GETCOUNT, 0, 0) == LineCount;
    for (i = 0; bSame && i < LineCount; i++) {
        SendMessage(hList, LB_GETTEXT, i, (LPARAM)(LPSTR)szShown);
        bSame = lstrcmp(szShown, Lines[i].szText) == 0 &&
                (WORD)SendMessage(hList, LB_GETITEMDATA, i, 0) == Lines[i].wData;
    }
    if (!bSame) {
        SendMessage(hList, WM_SETREDRAW, FALSE, 0);
        SendMessage(hList, LB_RESETCONTENT, 0, 0);
        for (i = 0; i < LineCount; i++) {
            LRESULT nAt = SendMessage(hList, LB_ADDSTRING, 0, (LPARAM)(LPSTR)Lines[i].szText);
            SendMessage(hList, LB_SETITEMDATA, (WPARAM)nAt, Lines[i].wData);
            if (Lines[i].wData == wSelected)
                SendMessage(hList, LB_SETCURSEL, (WPARAM)nAt, 0);
        }
        SendMessage(hList, WM_SETREDRAW, TRUE, 0);
        SetQueueExtent(hList);
        InvalidateRect(hList, NULL, TRUE);
    }
    UpdateButtons(hWnd);
}

static void HoldSelection(HWND hWnd, BOOL bHold) {
    WORD wData = Selection(hWnd);

    if (wData == 0xFFFF)
        return;
    if (wData & PRINTER_LINE) {
        PRINTER* lpPrinter = &Printers[wData & ~PRINTER_LINE];
        HoldSpoolPrinter(lpPrinter->szName, lpPrinter->szPort, bHold);
    } else {
        HoldSpoolJob(wData, bHold);
    }
    Refresh(hWnd);
}

// A running job is cancelled once the user agrees; one that has ended just leaves the list.
static void DeleteSelection(HWND hWnd) {
    WORD wData = Selection(hWnd);
    const SPOOLJOB* lpJob;
    char szText[NAME_SIZE + 64];

    if (wData == 0xFFFF || (wData & PRINTER_LINE) || !(lpJob = FindJob(wData)))
        return;
    if (JobIsLive(lpJob)) {
        wsprintf(szText, "Do you want to cancel printing of %s?", (LPSTR)lpJob->szDocument);
        if (MessageBox(hWnd, szText, szCaption, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    DeleteSpoolJob(wData);
    Refresh(hWnd);
}

static void Layout(HWND hWnd, short cx, short cy) {
    short nButton = 76, nHeight = 22, nGap = 6;

    MoveWindow(GetDlgItem(hWnd, IDC_PAUSE), nGap, nGap, nButton, nHeight, TRUE);
    MoveWindow(GetDlgItem(hWnd, IDC_RESUME), nGap * 2 + nButton, nGap, nButton, nHeight, TRUE);
    MoveWindow(GetDlgItem(hWnd, IDC_DELETE), nGap * 3 + nButton * 2, nGap, nButton, nHeight, TRUE);
    MoveWindow(GetDlgItem(hWnd, IDC_STATUS), nGap * 4 + nButton * 3, nGap + 4,
               (short)(cx - nGap * 5 - nButton * 3), nHeight - 4, TRUE);
    MoveWindow(GetDlgItem(hWnd, IDC_QUEUE), 0, nHeight + nGap * 2, cx,
               (short)(cy - nHeight - nGap * 2), TRUE);
}

static void CreateControls(HWND hWnd) {
    HINSTANCE hInstance = (HINSTANCE)GetWindowWord(hWnd, GWW_HINSTANCE);
    CreateWindow("BUTTON", "&Pause", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0,
                 hWnd, (HMENU)IDC_PAUSE, hInstance, NULL);
    CreateWindow("BUTTON", "&Resume", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0,
                 0, hWnd, (HMENU)IDC_RESUME, hInstance, NULL);
    CreateWindow("BUTTON", "&Delete", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0,
                 0, hWnd, (HMENU)IDC_DELETE, hInstance, NULL);
    CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP, 0, 0, 0, 0, hWnd,
                 (HMENU)IDC_STATUS, hInstance, NULL);
    // The queue's vertical bar stands however few lines it holds, so its width does not change
    // with each job.
    CreateWindow("LISTBOX", "",
                 WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP |
                     LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_DISABLENOSCROLL,
                 0, 0, 0, 0, hWnd, (HMENU)IDC_QUEUE, hInstance, NULL);
}

static LRESULT CALLBACK PrintManagerProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        FaceBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
        CreateControls(hWnd);
        SetTimer(hWnd, REFRESH_TIMER, REFRESH_MS, NULL);
        Refresh(hWnd);
        return 0;
    case WM_SIZE:
        Layout(hWnd, (short)LOWORD(lParam), (short)HIWORD(lParam));
        return 0;
    case WM_SETFOCUS:
        SetFocus(GetDlgItem(hWnd, IDC_QUEUE));
        return 0;
    case WM_CTLCOLOR:
        // The status line lies on the window's face, not on a white field.
        if (HIWORD(lParam) == CTLCOLOR_STATIC) {
            SetBkColor((HDC)wParam, GetSysColor(COLOR_BTNFACE));
            return (LRESULT)FaceBrush;
        }
        break;
    case WM_TIMER:
    case WM_WININICHANGE:
        Refresh(hWnd);
        return 0;
    case WM_COMMAND:
        switch (wParam) {
        case IDC_PAUSE:
            HoldSelection(hWnd, TRUE);
            return 0;
        case IDC_RESUME:
            HoldSelection(hWnd, FALSE);
            return 0;
        case IDC_DELETE:
            DeleteSelection(hWnd);
            return 0;
        case IDC_QUEUE:
            if (HIWORD(lParam) == LBN_SELCHANGE)
                UpdateButtons(hWnd);
            return 0;
        }
        break;
    case WM_DESTROY:
        KillTimer(hWnd, REFRESH_TIMER);
        DeleteObject(FaceBrush);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, message, wParam, lParam);
}

// One Print Manager shows the one queue: a second start brings the first forward.
static short PrintManagerMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine,
                              short nCmdShow) {
    WNDCLASS wc;
    MSG msg;
    HWND hWnd;

    (void)lpCmdLine;
    if (hPrevInstance && (hWnd = FindWindow("PrintMan", NULL)) != 0) {
        if (IsIconic(hWnd))
            ShowWindow(hWnd, SW_RESTORE);
        BringWindowToTop(hWnd);
        return 0;
    }
    wc.style = 0;
    wc.lpfnWndProc = PrintManagerProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIcon(hInstance, "PRINTMAN");
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszMenuName = NULL;
    wc.lpszClassName = "PrintMan";
    if (!RegisterClass(&wc))
        return 0;
    hWnd = CreateWindow("PrintMan", szCaption, WS_OVERLAPPEDWINDOW, 20, 150, 600, 240, NULL, 0,
                        hInstance, NULL);
    if (!hWnd)
        return 0;
    ShowWindow(hWnd, nCmdShow);
    UpdateWindow(hWnd);
    while (GetMessage(&msg, NULL, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return (short)msg.wParam;
}

W16_MODULE_DEFINITION(.kind = W16_MODULE_TASK, .name = "PRINTMAN", .description = "Print Manager",
                      .heap_size = 0x2000, .stack_size = 0x2000, .win_main = PrintManagerMain)

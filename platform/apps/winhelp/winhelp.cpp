// The help viewer: shows a help file at its contents, and any of its topics from the Topics menu.
//
// A help file is text: an optional title line "TITLE: Kestra Help", then topics, each beginning
// with a line "TOPIC: its title" and going on with its text up to the next such line; the first
// topic is the contents. The viewer is started as `WINHELP.EXE -c<command> [-d<data>] FILE`.
#include <stdlib.h>
#include <windows.h>
#include <w16/module.h>

#define MAX_TOPICS 64
#define IDC_TEXT 1
// Topic n gets the menu command IDM_TOPIC + n, so with MAX_TOPICS at 64 the topics take 100 to
// 163. IDM_EXIT and IDC_TEXT must stay outside that range, since HelpProc tells them apart by
// number.
#define IDM_TOPIC 100
#define IDM_EXIT 99
// The largest file taken, 65520 bytes: with its terminator it still stays under 64 KB, and the
// length of a topic fits the WORD in wLength.
#define HELP_LIMIT 0xFFF0

// The text of a topic has no terminator of its own, so it must be read with wLength, and it is
// valid only while FileBlock stays locked.
typedef struct tagTOPIC {
    char szTitle[80];
    LPSTR lpText; // within the file's text
    WORD wLength;
} TOPIC;

static HINSTANCE Instance;
static HWND TextWindow;
static char FilePath[128];
static char Title[80] = "Help";
static HGLOBAL FileBlock;
static LPSTR FileText;
static TOPIC Topics[MAX_TOPICS];
static WORD TopicCount;

static BOOL StartsWith(LPCSTR lpText, LPCSTR lpPrefix) {
    while (*lpPrefix)
        if (*lpText++ != *lpPrefix++)
            return FALSE;
    return TRUE;
}

// Skips the spaces before the text, stops at the line end and cuts the copy to wSize - 1
// characters, so that the terminator fits.
static void CopyLine(LPSTR lpOut, LPCSTR lpLine, WORD wSize) {
    WORD n = 0;

    while (*lpLine == ' ')
        lpLine++;
    while (lpLine[n] && lpLine[n] != '\r' && lpLine[n] != '\n' && n + 1 < wSize) {
        lpOut[n] = lpLine[n];
        n++;
    }
    lpOut[n] = '\0';
}

// On the last line this returns the terminator itself and not the place after it, which is what
// ends the loop in ReadHelpFile.
static LPSTR NextLine(LPSTR lp) {
    while (*lp && *lp != '\n')
        lp++;
    return *lp ? lp + 1 : lp;
}

// Reads the whole file and splits it into its topics; FALSE when it cannot be read.
static BOOL ReadHelpFile(void) {
    OFSTRUCT of;
    HFILE hFile = OpenFile(FilePath, &of, OF_READ);
    LONG lSize;
    LPSTR lp;
    UINT uRead;

    if (hFile == HFILE_ERROR)
        return FALSE;
    lSize = _llseek(hFile, 0, 2);
    _llseek(hFile, 0, 0);
    if (lSize < 0 || lSize > HELP_LIMIT) {
        _lclose(hFile);
        return FALSE;
    }
    // The extra byte is for the terminator that the line scans stop at.
    FileBlock = GlobalAlloc(GHND, (DWORD)lSize + 1);
    if (!FileBlock) {
        _lclose(hFile);
        return FALSE;
    }
    FileText = (LPSTR)GlobalLock(FileBlock);
    uRead = _lread(hFile, FileText, (UINT)lSize);
    _lclose(hFile);
    // A failed read leaves an empty text, which has no topics, so the function then returns FALSE.
    FileText[uRead == (UINT)HFILE_ERROR ? 0 : uRead] = '\0';

    for (lp = FileText; *lp; lp = NextLine(lp)) {
        if (StartsWith(lp, "TITLE:")) {
            CopyLine(Title, lp + 6, sizeof(Title));
        } else if (StartsWith(lp, "TOPIC:") && TopicCount < MAX_TOPICS) {
            // Once the table is full, further TOPIC lines are not split off and stay in the text
            // of the last topic.
            TOPIC* lpTopic = &Topics[TopicCount++];
            // The topic before this one ends where this one's title line begins.
            if (TopicCount > 1)
                Topics[TopicCount - 2].wLength = (WORD)(lp - Topics[TopicCount - 2].lpText);
            CopyLine(lpTopic->szTitle, lp + 6, sizeof(lpTopic->szTitle));
            lpTopic->lpText = NextLine(lp);
        }
    }
    // The loop has left lp on the terminator, so the last topic runs to the end of the file.
    if (TopicCount > 0)
        Topics[TopicCount - 1].wLength = (WORD)(lp - Topics[TopicCount - 1].lpText);
    return TopicCount > 0;
}

static void ShowTopic(HWND hWnd, WORD wTopic) {
    HGLOBAL hText;
    LPSTR lpText;
    char szCaption[180];

    if (wTopic >= TopicCount)
        return;
    // SetWindowText needs a terminated string. GHND clears the block, so its one extra byte ends
    // the copy.
    hText = GlobalAlloc(GHND, (DWORD)Topics[wTopic].wLength + 1);
    if (!hText)
        return;
    lpText = (LPSTR)GlobalLock(hText);
    hmemcpy(lpText, Topics[wTopic].lpText, Topics[wTopic].wLength);
    SetWindowText(TextWindow, lpText);
    GlobalUnlock(hText);
    GlobalFree(hText);
    // Title and szTitle hold at most 79 characters each, so the caption takes at most 79 + 3 + 79
    // + 1 = 162 of its 180 bytes.
    wsprintf(szCaption, "%s - %s", (LPSTR)Title, (LPSTR)Topics[wTopic].szTitle);
    SetWindowText(hWnd, szCaption);
}

// Makes one entry for each topic, so ReadHelpFile must have run before.
static HMENU MakeMenu(void) {
    HMENU hMenu = CreateMenu();
    HMENU hFile = CreatePopupMenu();
    HMENU hTopics = CreatePopupMenu();
    WORD i;

    AppendMenu(hFile, MF_STRING, IDM_EXIT, "E&xit");
    for (i = 0; i < TopicCount; i++)
        AppendMenu(hTopics, MF_STRING, IDM_TOPIC + i, Topics[i].szTitle);
    AppendMenu(hMenu, MF_POPUP, hFile, "&File");
    AppendMenu(hMenu, MF_POPUP, hTopics, "&Topics");
    return hMenu;
}

static LRESULT CALLBACK HelpProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    RECT rc;

    switch (message) {
    case WM_CREATE:
        GetClientRect(hWnd, &rc);
        TextWindow = CreateWindow("EDIT", "",
                                  WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE |
                                      ES_AUTOVSCROLL | ES_READONLY,
                                  0, 0, rc.right, rc.bottom, hWnd, (HMENU)IDC_TEXT, Instance, NULL);
        return 0;
    case WM_SIZE:
        MoveWindow(TextWindow, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_COMMAND:
        if (wParam == IDM_EXIT) {
            DestroyWindow(hWnd);
            return 0;
        }
        // The text control's notifications arrive here too, with IDC_TEXT in wParam; they match
        // neither test and go on to DefWindowProc.
        if (wParam >= IDM_TOPIC && wParam < IDM_TOPIC + TopicCount) {
            ShowTopic(hWnd, (WORD)(wParam - IDM_TOPIC));
            return 0;
        }
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, message, wParam, lParam);
}

// The command line: options, then the help file.
static void ParseCommandLine(LPSTR lpCmdLine) {
    // Options are skipped without being acted on. From "-c1 -d5 C:\APP.HLP" the loop passes "-c1"
    // and "-d5", then takes all the rest of the line as the path, spaces included.
    LPSTR lp = lpCmdLine;

    FilePath[0] = '\0';
    while (*lp) {
        while (*lp == ' ')
            lp++;
        if (*lp == '-' || *lp == '/') {
            while (*lp && *lp != ' ')
                lp++;
            continue;
        }
        lstrcpyn(FilePath, lp, sizeof(FilePath));
        break;
    }
}

static short HelpMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine,
                      short nCmdShow) {
    WNDCLASS wc;
    MSG msg;
    HWND hWnd;
    char szMessage[200];

    Instance = hInstance;
    ParseCommandLine(lpCmdLine);
    if (!FilePath[0] || !ReadHelpFile()) {
        wsprintf(szMessage, "Cannot open the help file %s.",
                 (LPSTR)(FilePath[0] ? FilePath : "(none)"));
        MessageBox(NULL, szMessage, "Help", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // The window class is registered by the first instance, and later ones use it.
    if (!hPrevInstance) {
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = HelpProc;
        wc.cbClsExtra = 0;
        wc.cbWndExtra = 0;
        wc.hInstance = hInstance;
        wc.hIcon = LoadIcon(hInstance, "WINHELP");
        wc.hCursor = LoadCursor(NULL, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszMenuName = NULL;
        wc.lpszClassName = "HelpViewer";
        RegisterClass(&wc);
    }
    hWnd = CreateWindow("HelpViewer", Title, WS_OVERLAPPEDWINDOW, 60, 40, 480, 360, NULL,
                        MakeMenu(), hInstance, NULL);
    // CreateWindow has already sent WM_CREATE, so TextWindow exists by now. Topic 0 is the
    // contents.
    ShowTopic(hWnd, 0);
    ShowWindow(hWnd, nCmdShow);
    UpdateWindow(hWnd);
    while (GetMessage(&msg, NULL, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // The topics point into this block, so it can go only after the message loop has ended.
    GlobalUnlock(FileBlock);
    GlobalFree(FileBlock);
    return (short)msg.wParam;
}

W16_MODULE_DEFINITION(.kind = W16_MODULE_TASK, .name = "WINHELP", .description = "Help",
                      .heap_size = 0x2000, .stack_size = 0x2000, .win_main = HelpMain)

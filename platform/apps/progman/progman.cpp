// Program Manager: the session's shell. Its groups are child windows listing their programs; a
// double click starts one; at the session's start it runs the group "Startup" in order.
#include <w16/module.h>

#include "progman.h"

#define CELL_WIDTH 72
#define CELL_HEIGHT 56
#define GROUP_CLASS "PMGroup"

HWND ManagerWindow;
HINSTANCE Instance;
static HICON ItemIcon;

static void GroupWindowRect(short nGroup, LPRECT lpRect) {
    // Groups cascade from the top left of Program Manager's client area.
    SetRect(lpRect, 8 + nGroup * 24, 8 + nGroup * 24, 8 + nGroup * 24 + 200, 8 + nGroup * 24 + 120);
}

HWND CreateGroupWindow(short nGroup) {
    RECT rc;

    GroupWindowRect(nGroup, &rc);
    Groups[nGroup].hWnd =
        CreateWindow(GROUP_CLASS, Groups[nGroup].szName,
                     WS_CHILD | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX |
                         WS_THICKFRAME | WS_CLIPSIBLINGS | WS_VISIBLE,
                     rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, ManagerWindow,
                     (HMENU)(nGroup + 1), Instance, NULL);
    return Groups[nGroup].hWnd;
}

static short GroupOfWindow(HWND hWnd) {
    WORD i;

    for (i = 0; i < GroupCount; i++)
        if (Groups[i].hWnd == hWnd)
            return (short)i;
    return -1;
}

// Shows a group as ShowWindow's command does; the commands that activate make it the group that
// AddItem and DeleteItem act on.
void ShowGroupWindow(short nGroup, short nShow) {
    HWND hGroup = Groups[nGroup].hWnd;

    if (!hGroup)
        hGroup = CreateGroupWindow(nGroup);
    ShowWindow(hGroup, nShow);
    switch (nShow) {
    case SW_SHOWNORMAL:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMAXIMIZED:
    case SW_SHOW:
    case SW_RESTORE:
        ActiveGroup = nGroup;
        BringWindowToTop(hGroup);
        break;
    case SW_HIDE:
    case SW_MINIMIZE:
        if (ActiveGroup == nGroup)
            ActiveGroup = -1;
        break;
    }
}

void RepaintGroup(short nGroup) {
    if (Groups[nGroup].hWnd)
        InvalidateRect(Groups[nGroup].hWnd, NULL, TRUE);
}

static short ItemAt(HWND hWnd, short x, short y) {
    RECT rc;
    short nColumns;
    short nItem;

    GetClientRect(hWnd, &rc);
    nColumns = (short)(rc.right / CELL_WIDTH);
    if (nColumns < 1)
        nColumns = 1;
    if (x >= nColumns * CELL_WIDTH)
        return -1;
    nItem = (short)((y / CELL_HEIGHT) * nColumns + x / CELL_WIDTH);
    return nItem;
}

static void PaintGroup(HWND hWnd, HDC hDC) {
    short nGroup = GroupOfWindow(hWnd);
    RECT rc;
    RECT rcText;
    short nColumns;
    WORD i;

    if (nGroup < 0)
        return;
    GetClientRect(hWnd, &rc);
    nColumns = (short)(rc.right / CELL_WIDTH);
    if (nColumns < 1)
        nColumns = 1;
    SetBkMode(hDC, TRANSPARENT);
    for (i = 0; i < Groups[nGroup].wItems; i++) {
        short x = (short)((i % nColumns) * CELL_WIDTH);
        short y = (short)((i / nColumns) * CELL_HEIGHT);
        DrawIcon(hDC, x + (CELL_WIDTH - 32) / 2, y + 4, ItemIcon);
        SetRect(&rcText, x, y + 38, x + CELL_WIDTH, y + CELL_HEIGHT);
        DrawText(hDC, Groups[nGroup].Items[i].szName, -1, &rcText, DT_CENTER | DT_SINGLELINE);
    }
}

static LRESULT CALLBACK GroupProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    PAINTSTRUCT ps;
    short nGroup;
    short nItem;

    switch (message) {
    case WM_PAINT:
        BeginPaint(hWnd, &ps);
        if (!IsIconic(hWnd))
            PaintGroup(hWnd, ps.hdc);
        EndPaint(hWnd, &ps);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEACTIVATE:
        nGroup = GroupOfWindow(hWnd);
        if (nGroup >= 0)
            ActiveGroup = nGroup;
        BringWindowToTop(hWnd);
        break;
    case WM_LBUTTONDBLCLK:
        nGroup = GroupOfWindow(hWnd);
        nItem = ItemAt(hWnd, (short)LOWORD(lParam), (short)HIWORD(lParam));
        if (nGroup >= 0 && nItem >= 0 && nItem < (short)Groups[nGroup].wItems)
            WinExec(Groups[nGroup].Items[nItem].szCommand, SW_SHOWNORMAL);
        return 0;
    case WM_CLOSE:
        // A group is closed to an icon, never destroyed.
        ShowWindow(hWnd, SW_MINIMIZE);
        return 0;
    }
    return DefWindowProc(hWnd, message, wParam, lParam);
}

static LRESULT CALLBACK ManagerProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DDE_INITIATE:
        return DdeInitiate(hWnd, wParam, lParam);
    case WM_DDE_EXECUTE:
        return DdeExecute(hWnd, wParam, lParam);
    case WM_DDE_TERMINATE:
        return DdeTerminate(hWnd, wParam);
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, message, wParam, lParam);
}

static void RegisterClasses(HINSTANCE hInstance) {
    WNDCLASS wc;

    wc.style = 0;
    wc.lpfnWndProc = ManagerProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIcon(hInstance, "PROGMAN");
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
    wc.lpszMenuName = NULL;
    wc.lpszClassName = "Progman";
    RegisterClass(&wc);

    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = GroupProc;
    wc.hIcon = LoadIcon(hInstance, "GROUP");
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = GROUP_CLASS;
    RegisterClass(&wc);
}

// The command line "/NOSTARTUP" leaves the Startup group alone, as an installer's session does.
static short ProgmanMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine,
                         short nCmdShow) {
    MSG msg;
    WORD i;

    if (hPrevInstance)
        return 0;
    Instance = hInstance;
    RegisterClasses(hInstance);
    ItemIcon = LoadIcon(NULL, IDI_APPLICATION);
    LoadGroups();

    ManagerWindow =
        CreateWindow("Progman", "Program Manager", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 400,
                     280, NULL, NULL, hInstance, NULL);
    for (i = 0; i < GroupCount; i++)
        CreateGroupWindow((short)i);
    if (GroupCount > 0)
        ActiveGroup = 0;
    ShowWindow(ManagerWindow, nCmdShow);
    UpdateWindow(ManagerWindow);

    if (lstrcmpi(lpCmdLine, "/NOSTARTUP") != 0)
        RunGroup("Startup");

    while (GetMessage(&msg, NULL, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return (short)msg.wParam;
}

W16_MODULE_DEFINITION(.kind = W16_MODULE_TASK, .name = "PROGMAN", .description = "Program Manager",
                      .heap_size = 0x2000, .stack_size = 0x2000, .win_main = ProgmanMain)

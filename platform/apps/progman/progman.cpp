// Program Manager: the session's shell. Its groups are child windows listing their programs; a
// double click starts one; at the session's start it runs the group "Startup" in order. The menu
// bar's File, Options, Window and Help carry the commands on groups and items.
#include <w16/module.h>

#include "progman.h"
#include "progman_ids.h"

// Builds Program Manager's frame window and menu bar, creates a child window for each loaded group
// and then runs the message loop. Menu choices and the frame's own accelerator keys meet in one
// command dispatcher, which hands the work to the group, dialog and arranging functions. DDE
// messages reach the frame too and are passed on. Groups, ActiveGroup and Options are the state
// shared with those functions; an ActiveGroup of -1 means none and is tested before it is used as
// an index. Start-up order matters, because group windows need the instance, the class, the loaded
// groups and the frame to exist first.
HWND ManagerWindow;
HINSTANCE Instance;

// Kept apart from the other popups because InitMenu rebuilds the end of it each time the menus
// open.
static HMENU WindowMenu;

// The key names after each tab are only displayed. Shift+F4, Shift+F5 and Alt+Enter are acted on
// by TranslateManagerKey, plain Enter and Del by the group window that has the focus.
static HMENU MakeMenu(void) {
    HMENU hMenu = CreateMenu();
    HMENU hFile = CreatePopupMenu();
    HMENU hOptions = CreatePopupMenu();
    HMENU hHelp = CreatePopupMenu();

    WindowMenu = CreatePopupMenu();
    AppendMenu(hFile, MF_STRING, IDM_NEW, "&New...");
    AppendMenu(hFile, MF_STRING, IDM_OPEN, "&Open\tEnter");
    AppendMenu(hFile, MF_STRING, IDM_DELETE, "&Delete\tDel");
    AppendMenu(hFile, MF_STRING, IDM_PROPERTIES, "&Properties...\tAlt+Enter");
    AppendMenu(hFile, MF_SEPARATOR, 0, NULL);
    AppendMenu(hFile, MF_STRING, IDM_RUN, "&Run...");
    AppendMenu(hFile, MF_SEPARATOR, 0, NULL);
    AppendMenu(hFile, MF_STRING, IDM_EXITWINDOWS, "E&xit Windows...");
    AppendMenu(hOptions, MF_STRING, IDM_AUTOARRANGE, "&Auto Arrange");
    AppendMenu(hOptions, MF_STRING, IDM_MINIMIZEONUSE, "&Minimize on Use");
    AppendMenu(hOptions, MF_STRING, IDM_SAVESETTINGS, "&Save Settings on Exit");
    AppendMenu(WindowMenu, MF_STRING, IDM_CASCADE, "&Cascade\tShift+F5");
    AppendMenu(WindowMenu, MF_STRING, IDM_TILE, "&Tile\tShift+F4");
    AppendMenu(WindowMenu, MF_STRING, IDM_ARRANGEICONS, "&Arrange Icons");
    AppendMenu(hHelp, MF_STRING, IDM_ABOUT, "&About Program Manager...");
    AppendMenu(hMenu, MF_POPUP, hFile, "&File");
    AppendMenu(hMenu, MF_POPUP, hOptions, "&Options");
    AppendMenu(hMenu, MF_POPUP, WindowMenu, "&Window");
    AppendMenu(hMenu, MF_POPUP, hHelp, "&Help");
    return hMenu;
}

// The menus as they stand when opened: the options checked, the commands on items grayed while
// no item is selected, and the Window menu's list of the groups with the active one checked.
static void InitMenu(HMENU hMenu) {
    PROGRAMGROUP* lpActive = ActiveGroup >= 0 ? &Groups[ActiveGroup] : NULL;
    BOOL bItem = lpActive && lpActive->hWnd && !IsIconic(lpActive->hWnd) &&
                 lpActive->nSelected >= 0 && lpActive->nSelected < (short)lpActive->wItems;
    char szText[NAME_SIZE + 8];
    WORD i;

    // EnableMenuItem and CheckMenuItem search by command identifier through the popups, so the
    // menu bar's handle is enough here.
    EnableMenuItem(hMenu, IDM_OPEN, bItem ? MF_ENABLED : MF_GRAYED);
    // Delete and Properties need only an active group, not a selected item.
    EnableMenuItem(hMenu, IDM_DELETE, lpActive ? MF_ENABLED : MF_GRAYED);
    EnableMenuItem(hMenu, IDM_PROPERTIES, lpActive ? MF_ENABLED : MF_GRAYED);
    CheckMenuItem(hMenu, IDM_AUTOARRANGE, Options.bAutoArrange ? MF_CHECKED : MF_UNCHECKED);
    CheckMenuItem(hMenu, IDM_MINIMIZEONUSE, Options.bMinimizeOnUse ? MF_CHECKED : MF_UNCHECKED);
    CheckMenuItem(hMenu, IDM_SAVESETTINGS, Options.bSaveSettings ? MF_CHECKED : MF_UNCHECKED);
    // The first three entries are the fixed commands; the separator and groups of the last opening
    // go. With two groups the menu holds six entries, and position 3 is deleted three times as the
    // rest move up.
    while (GetMenuItemCount(WindowMenu) > 3)
        DeleteMenu(WindowMenu, 3, MF_BYPOSITION);
    if (GroupCount)
        AppendMenu(WindowMenu, MF_SEPARATOR, 0, NULL);
    for (i = 0; i < GroupCount; i++) {
        // The second group, named Games, becomes "&2 Games", so its number is the menu key. The 8
        // spare bytes hold the ampersand, a number of up to two digits, the space and the
        // terminating null.
        wsprintf(szText, "&%d %s", i + 1, (LPSTR)Groups[i].szName);
        AppendMenu(WindowMenu, MF_STRING | ((short)i == ActiveGroup ? MF_CHECKED : MF_UNCHECKED),
                   IDM_FIRSTGROUP + i, szText);
    }
}

// Saves at once, because the save at the session's end is skipped when bSaveSettings is off, and
// switching that option off would then be lost.
static void Toggle(BOOL* lpbOption) {
    *lpbOption = !*lpbOption;
    SaveGroups();
}

static void Command(WPARAM wCommand) {
    PROGRAMGROUP* lpActive = ActiveGroup >= 0 ? &Groups[ActiveGroup] : NULL;

    switch (wCommand) {
    case IDM_NEW:
        NewObjectDialog();
        return;
    case IDM_OPEN:
        // Tested again here, as nSelected is -1 when nothing is selected and must not index Items.
        if (lpActive && lpActive->nSelected >= 0 && lpActive->nSelected < (short)lpActive->wItems)
            RunItem(&lpActive->Items[lpActive->nSelected]);
        return;
    case IDM_DELETE:
        DeleteSelected();
        return;
    case IDM_PROPERTIES:
        PropertiesDialog();
        return;
    case IDM_RUN:
        RunDialog();
        return;
    case IDM_EXITWINDOWS:
        // Every program is asked and may keep the session for its unsaved work; the groups are
        // saved when the session ends (WM_ENDSESSION), and the call then never returns.
        if (ExitWindowsDialog())
            ExitWindows(0, 0);
        return;
    case IDM_AUTOARRANGE:
        Toggle(&Options.bAutoArrange);
        // Only the active group is arranged now; the others take up the option at their next
        // WM_SIZE.
        if (Options.bAutoArrange && ActiveGroup >= 0)
            ArrangeItems(ActiveGroup);
        return;
    case IDM_MINIMIZEONUSE:
        Toggle(&Options.bMinimizeOnUse);
        return;
    case IDM_SAVESETTINGS:
        Toggle(&Options.bSaveSettings);
        return;
    case IDM_CASCADE:
        CascadeGroups();
        return;
    case IDM_TILE:
        TileGroups();
        return;
    case IDM_ARRANGEICONS:
        ArrangeGroupIcons();
        return;
    case IDM_ABOUT:
        AboutDialog();
        return;
    }
    // Identifiers follow the order of Groups, as InitMenu assigned them: with three groups,
    // IDM_FIRSTGROUP to IDM_FIRSTGROUP + 2 are accepted.
    if (wCommand >= IDM_FIRSTGROUP && wCommand < IDM_FIRSTGROUP + GroupCount) {
        short nGroup = (short)(wCommand - IDM_FIRSTGROUP);
        // Both show commands also make ShowGroupWindow activate the group; SW_RESTORE is needed to
        // open an icon.
        ShowGroupWindow(nGroup, IsIconic(Groups[nGroup].hWnd) ? SW_RESTORE : SW_SHOW);
    }
}

// The keys of the menus' accelerators: Shift+F5 and Shift+F4 arrange, Alt+Enter shows the
// properties.
static BOOL TranslateManagerKey(const MSG* lpMsg) {
    // The high bit of GetKeyState tells that the key is down.
    BOOL bShift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;

    if (lpMsg->message == WM_KEYDOWN && bShift && lpMsg->wParam == VK_F5) {
        Command(IDM_CASCADE);
        return TRUE;
    }
    if (lpMsg->message == WM_KEYDOWN && bShift && lpMsg->wParam == VK_F4) {
        Command(IDM_TILE);
        return TRUE;
    }
    // Enter with Alt held arrives as WM_SYSKEYDOWN, which keeps it apart from the plain Enter that
    // starts an item.
    if (lpMsg->message == WM_SYSKEYDOWN && lpMsg->wParam == VK_RETURN) {
        Command(IDM_PROPERTIES);
        return TRUE;
    }
    return FALSE;
}

static LRESULT CALLBACK ManagerProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DDE_INITIATE:
        return DdeInitiate(hWnd, wParam, lParam);
    case WM_DDE_EXECUTE:
        return DdeExecute(hWnd, wParam, lParam);
    case WM_DDE_TERMINATE:
        return DdeTerminate(hWnd, wParam);
    case WM_INITMENU:
        InitMenu((HMENU)wParam);
        return 0;
    case WM_COMMAND:
        Command(wParam);
        return 0;
    case WM_ACTIVATE:
        // The focus goes to the active group so that arrow keys, Enter and Delete reach it. A
        // nonzero high word of lParam means the frame is minimized, and default handling applies.
        if (LOWORD(wParam) != WA_INACTIVE && ActiveGroup >= 0 && Groups[ActiveGroup].hWnd &&
            !HIWORD(lParam))
            SetFocus(Groups[ActiveGroup].hWnd);
        else
            DefWindowProc(hWnd, message, wParam, lParam);
        return 0;
    case WM_NCACTIVATE:
        // The active group's caption follows Program Manager's own.
        PostMessage(hWnd, WM_USER, 0, 0);
        break;
    // Posted rather than called directly, so that UpdateGroupCaptions asks for the active window
    // after the activation under way has finished.
    case WM_USER:
        UpdateGroupCaptions();
        return 0;
    case WM_ENDSESSION:
        // wParam is zero when the session goes on after all, and nothing is saved then.
        if (wParam && Options.bSaveSettings)
            SaveGroups();
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, message, wParam, lParam);
}

static void RegisterManagerClass(HINSTANCE hInstance) {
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
}

// The command line "/NOSTARTUP" leaves the Startup group alone, as an installer's session does.
static short ProgmanMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine,
                         short nCmdShow) {
    MSG msg;
    WORD i;

    // A second instance ends at once, leaving the first as the only shell.
    if (hPrevInstance)
        return 0;
    Instance = hInstance;
    RegisterManagerClass(hInstance);
    RegisterGroupClass(hInstance);
    LoadGroups();

    ManagerWindow =
        CreateWindow("Progman", "Program Manager", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 400,
                     280, NULL, MakeMenu(), hInstance, NULL);
    for (i = 0; i < GroupCount; i++)
        CreateGroupWindow((short)i);
    ShowWindow(ManagerWindow, nCmdShow);
    // The first group that is not an icon becomes active. This follows ShowWindow because
    // ActivateGroup sets the focus only while the frame is the active window.
    for (i = 0; i < GroupCount; i++)
        if (!IsIconic(Groups[i].hWnd)) {
            ActivateGroup((short)i);
            break;
        }
    // Paints the frame before the Startup programs are launched.
    UpdateWindow(ManagerWindow);

    if (lstrcmpi(lpCmdLine, "/NOSTARTUP") != 0)
        RunGroup("Startup");

    while (GetMessage(&msg, NULL, 0, 0)) {
        // Keys are tested before dispatch because the focus is usually in a group window, which
        // would otherwise consume them.
        if (TranslateManagerKey(&msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return (short)msg.wParam;
}

W16_MODULE_DEFINITION(.kind = W16_MODULE_TASK, .name = "PROGMAN", .description = "Program Manager",
                      .heap_size = 0x2000, .stack_size = 0x2000, .win_main = ProgmanMain)

/*
 * Checks the window API through what programs can observe: the messages their procedures receive,
 * the values calls return and the state left behind. Task bodies make the API calls, run() lets
 * them go on until the session is idle, and the test then reads locals captured by reference or
 * the shared trace. Tests of user input push keys and mouse events into the session's InputQueue
 * between two runs, while the program waits in pump(). A condition given to pump() is looked at
 * only between messages, so changing a flag must be followed by a message that wakes the loop.
 */
#include "user_fixture.h"

#include "user/input_queue.h"
#include "user/window_manager.h"

namespace w16::user::testing {
namespace {

class WindowTest : public UserFixture {};

TEST_F(WindowTest, CreationAndDestructionSendTheirMessagesInWin16Order) {
    HWND parent = 0, child = 0;
    bool created_inside = false;
    trace().handlers[WM_CREATE] = [&](HWND, UINT, WPARAM, LPARAM lparam) -> std::optional<LRESULT> {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lparam);
        if (cs && std::string(cs->lpszName) == "Parent")
            created_inside = true;
        // Recording is all this does; an empty answer lets DefWindowProc handle the message, so
        // creation goes on.
        return std::nullopt;
    };
    start("app", [&] {
        parent = make_window("Parent", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200);
        child = make_window("Child", WS_CHILD | WS_VISIBLE, 5, 5, 50, 50, parent);
        trace().received.clear();
        DestroyWindow(parent);
        return 0;
    });
    run();
    EXPECT_TRUE(created_inside);
    std::vector<std::pair<HWND, UINT>> order;
    for (const Received& r : trace().received)
        if (r.message == WM_DESTROY || r.message == WM_NCDESTROY)
            order.push_back({r.hwnd, r.message});
    // WM_DESTROY travels from the parent down and WM_NCDESTROY from the child up, so the parent is
    // the first to hear and the last to go.
    std::vector<std::pair<HWND, UINT>> expected = {
        {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(session().handles().count(HandleKind::Window), 1u); // the desktop alone
}

TEST_F(WindowTest, CreateMessagesComeBeforeCreateWindowReturns) {
    HWND made = 0;
    std::vector<UINT> during;
    start("app", [&] {
        made = make_window("W", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100);
        // Read before this task has run any message loop, so what is listed was sent from within
        // CreateWindow.
        during = messages_of(made);
        return 0;
    });
    run();
    ASSERT_NE(made, 0);
    // The minimum keeps the range inside the vector: with fewer than four messages the comparison
    // fails instead of reading past the end.
    std::vector<UINT> head(during.begin(), during.begin() + std::min<size_t>(4, during.size()));
    EXPECT_EQ(head, (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE}));
}

TEST_F(WindowTest, CreateRefusedByTheProcedureLeavesNoWindow) {
    for (UINT refusing : {UINT(WM_NCCREATE), UINT(WM_CREATE)}) {
        // Removes the previous round's answer; otherwise WM_NCCREATE would still refuse and the
        // second round would never reach WM_CREATE.
        trace().handlers.clear();
        trace().handlers[refusing] = [&](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
            // The two messages refuse differently: WM_CREATE with -1, WM_NCCREATE with 0.
            return refusing == WM_CREATE ? -1 : 0;
        };
        // Starts as non-zero, so a zero afterwards must have come from CreateWindow.
        HWND made = 1;
        start("app", [&] {
            made = make_window("W", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100);
            return 0;
        });
        run();
        EXPECT_EQ(made, 0) << refusing;
        EXPECT_EQ(session().handles().count(HandleKind::Window), 1u);
    }
}

TEST_F(WindowTest, MessagesToDestroyedAndWrongHandlesAreRefused) {
    HWND gone = 0;
    // Both results start at the opposite of what is expected, so a call that was never made cannot
    // pass.
    LRESULT sent = 1;
    BOOL posted = TRUE;
    start("app", [&] {
        gone = make_window("W", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100);
        PostMessage(gone, WM_USER, 0, 0);
        DestroyWindow(gone);
        sent = SendMessage(gone, WM_USER, 1, 2);
        posted = PostMessage(gone, WM_USER, 1, 2);
        // The message posted before the window went is not delivered either.
        MSG msg;
        EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE | PM_NOYIELD));
        EXPECT_EQ(SendMessage(0x4321, WM_USER, 0, 0), 0);
        EXPECT_FALSE(ShowWindow(0x4321, SW_SHOW));
        EXPECT_FALSE(DestroyWindow(GetDesktopWindow()));
        return 0;
    });
    run();
    EXPECT_EQ(sent, 0);
    EXPECT_FALSE(posted);
    EXPECT_EQ(count_of(gone, WM_USER), 0);
}

TEST_F(WindowTest, SysCommandCarriesAMenuIdentifierUnchanged) {
    HWND w = 0;
    start("app", [&] {
        w = make_window("W", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100);
        // 1121 is 0x461. Clearing the low four bits, as is usual for SC_ commands, would turn it
        // into 1120, so the check below would notice a masked value being passed on. It matches no
        // system command, hence the window must stay open, visible and not minimized.
        SendMessage(w, WM_SYSCOMMAND, 1121, 0);
        pump();
        return 0;
    });
    run();
    bool seen = false;
    for (const Received& r : trace().received)
        if (r.hwnd == w && r.message == WM_SYSCOMMAND)
            seen = r.wparam == 1121;
    EXPECT_TRUE(seen);
    EXPECT_TRUE(IsWindow(w));
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_FALSE(IsIconic(w));
}

TEST_F(WindowTest, ActivationAndFocusAreOneStateForEveryTask) {
    HWND a = 0, b = 0;
    HWND seen_by_a = 0, focus_seen_by_a = 0, b_focus_seen_by_a = 0;
    bool hide_b = false, b_hidden = false;
    // The message is posted to a, so this runs in A's task while B's window holds the focus.
    trace().handlers[WM_USER + 7] = [&](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
        b_focus_seen_by_a = GetFocus();
        return 0;
    };
    start("A", [&] {
        a = make_window("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100);
        pump([&] { return b_hidden; });
        seen_by_a = GetActiveWindow();
        focus_seen_by_a = GetFocus();
        return 0;
    });
    start("B", [&] {
        b = make_window("B", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 200, 100);
        EXPECT_EQ(GetActiveWindow(), b);
        EXPECT_EQ(GetFocus(), b);
        PostMessage(a, WM_USER + 7, 0, 0);
        // B waits here through the first run(), which leaves its window active for the check made
        // from outside the tasks.
        pump([&] { return hide_b; });
        ShowWindow(b, SW_HIDE);
        // Set before the WM_NULL is posted, so that A finds its condition true when the message
        // wakes it. By then hiding b has passed activation back to a.
        b_hidden = true;
        PostMessage(a, WM_NULL, 0, 0); // wakes A's loop
        pump([&] { return false; });
        return 0;
    });
    run();
    EXPECT_EQ(GetActiveWindow(), b);
    hide_b = true;
    // B is blocked in GetMessage and would not notice the flag by itself; the empty message makes
    // its loop turn once and test the condition.
    PostAppMessage(GetWindowTask(b), WM_NULL, 0, 0);
    run();
    EXPECT_EQ(b_focus_seen_by_a, b) << "A's task sees B's window as the focus";
    EXPECT_EQ(seen_by_a, a);
    EXPECT_EQ(focus_seen_by_a, a);
    // A's activation was announced to A in its own task.
    bool activated = false;
    for (const Received& r : trace().received)
        if (r.hwnd == a && r.message == WM_ACTIVATE && r.wparam != WA_INACTIVE)
            activated = true;
    EXPECT_TRUE(activated);
}

TEST_F(WindowTest, MinimizedWindowsLineUpAsIconsAtTheBottom) {
    HWND one = 0, two = 0;
    start("app", [&] {
        one = make_window("One", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100);
        two = make_window("Two", WS_OVERLAPPEDWINDOW, 20, 20, 200, 100);
        ShowWindow(one, SW_SHOWMINNOACTIVE);
        // Unlike SW_SHOWMINNOACTIVE above, this also activates the window, which is why the active
        // window is two although both are icons.
        ShowWindow(two, SW_SHOWMINIMIZED);
        pump();
        return 0;
    });
    run();
    RECT r1, r2;
    GetWindowRect(one, &r1);
    GetWindowRect(two, &r2);
    EXPECT_TRUE(IsIconic(one));
    EXPECT_EQ(r1.right - r1.left, 32);
    EXPECT_EQ(r1.bottom - r1.top, 32);
    EXPECT_EQ(r1.top, r2.top);
    // The icons must start below y 400, that is within the lowest 80 lines of a screen 480 high.
    EXPECT_GT(r1.top, 480 - 80);
    EXPECT_LT(r1.left, r2.left);
    EXPECT_EQ(GetActiveWindow(), two);
    RECT client;
    GetClientRect(one, &client);
    // An icon has no frame, so its client area is the whole 32 by 32 square.
    EXPECT_EQ(client.right, 32);
    EXPECT_EQ(client.bottom, 32);
}

// Kept outside the test because a window procedure is a plain function and cannot capture locals.
LONG g_old_proc = 0;
int g_subclassed = 0;

LRESULT subclass_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_USER + 5)
        ++g_subclassed;
    // Passing everything on keeps the window working: the old procedure records the message and
    // gives the default answer. The stored LONG is a token that only has the type of a pointer
    // here; it is handed to CallWindowProc and not called directly.
    return CallWindowProc(reinterpret_cast<WNDPROCPTR>(static_cast<intptr_t>(g_old_proc)), hwnd,
                          message, wparam, lparam);
}

TEST_F(WindowTest, SubclassingThroughProcedureTokensKeepsTheOldProcedureReachable) {
    start("app", [&] {
        HWND w = make_window("W", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
        LONG mine = GetWindowLong(w, GWL_WNDPROC);
        EXPECT_NE(mine, 0);
        // A token from one window sets another's procedure; a made-up value is refused.
        EXPECT_EQ(SetWindowLong(w, GWL_WNDPROC, 12345), 0);
        // Must be set before any window gets subclass_proc, since that procedure forwards its very
        // first message through this value.
        g_old_proc = mine;
        // This window serves to turn the function into a token that can be read back with
        // GetWindowLong and then given to w.
        HWND probe = make_window("P", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10);
        SetWindowLong(probe, GWL_WNDPROC,
                      static_cast<LONG>(procedure_token(reinterpret_cast<void*>(subclass_proc))));
        LONG sub = GetWindowLong(probe, GWL_WNDPROC);
        // Getting mine back also proves that the refused 12345 left the procedure as it was.
        EXPECT_EQ(SetWindowLong(w, GWL_WNDPROC, sub), mine);
        SendMessage(w, WM_USER + 5, 0, 0);
        EXPECT_EQ(g_subclassed, 1);
        EXPECT_EQ(count_of(w, WM_USER + 5), 1); // and the traced procedure still saw it
        return 0;
    });
    run();
}

TEST_F(WindowTest, TreeAndOwnerQueries) {
    start("app", [&] {
        HWND top = make_window("Top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
        HWND c1 = make_window("C1", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top);
        HWND c2 = make_window("C2", WS_CHILD | WS_VISIBLE, 60, 0, 50, 50, top);
        // The child c1 is named as owner, but a child cannot own a window, so ownership moves up
        // to top.
        HWND popup = make_window("Popup", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, c1);
        EXPECT_EQ(GetParent(c1), top);
        EXPECT_EQ(GetParent(popup), top) << "an owned window's owner is the top-level window";
        EXPECT_EQ(GetWindow(popup, GW_OWNER), top);
        EXPECT_TRUE(IsChild(top, c2));
        EXPECT_FALSE(IsChild(top, popup));
        EXPECT_EQ(GetWindow(top, GW_CHILD), c1) << "the first child made stays first";
        EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c2);
        EXPECT_EQ(GetWindow(c2, GW_HWNDPREV), c1);
        EXPECT_EQ(GetTopWindow(0), popup) << "owned windows stay above their owner";
        // The class was registered as Traced; the lookup ignores case.
        EXPECT_EQ(FindWindow("traced", "Top"), top);
        EXPECT_EQ(FindWindow(nullptr, "Nothing"), 0);
        RECT r;
        GetClientRect(top, &r);
        POINT p{70, 10};
        ClientToScreen(top, &p);
        // Client point 70,10 falls in c2, which covers x 60 to 110, and beyond c1, which ends at
        // 50.
        EXPECT_EQ(WindowFromPoint(p), c2);
        POINT in_client{70, 10};
        EXPECT_EQ(ChildWindowFromPoint(top, in_client), c2);
        // The same 70 is now read as relative to c2, whose left edge is at 60 in top, giving 130.
        MapWindowPoints(c2, top, &in_client, 1);
        EXPECT_EQ(in_client.x, 130);
        DestroyWindow(top);
        EXPECT_FALSE(IsWindow(popup)) << "owned windows go with their owner";
        return 0;
    });
    run();
}

TEST_F(WindowTest, AltF4ClosesTheActiveWindow) {
    HWND w = 0;
    start("app", [&] {
        w = make_window("W", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
        // Closing the window posts no WM_QUIT here, so the loop needs this condition to end.
        pump([&] { return !IsWindow(w); });
        return 0;
    });
    run();
    // F4 goes down while Alt is still held, which makes it a system key. No handler is set, so
    // DefWindowProc takes it from there to WM_CLOSE and on to destroying the window.
    InputQueue::of(session()).push_key(VK_MENU, true);
    InputQueue::of(session()).push_key(VK_F4, true);
    InputQueue::of(session()).push_key(VK_F4, false);
    InputQueue::of(session()).push_key(VK_MENU, false);
    run();
    EXPECT_EQ(count_of(w, WM_CLOSE), 1);
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(WindowTest, DraggingTheCaptionMovesTheWindowAndTheArrowKeysToo) {
    HWND w = 0;
    start("app", [&] {
        w = make_window("Moved", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 150);
        pump();
        return 0;
    });
    run();
    InputQueue& input = InputQueue::of(session());
    input.push_mouse_move({180, 108});
    // The window's top is at 100, so y 108 is in the caption. Four steps of 25,10 end at 280,148,
    // a shift of 100,40 that takes the corner from 100,100 to 200,140.
    input.push_mouse_button(MouseButton::Left, true, {180, 108});
    for (int i = 1; i <= 4; ++i)
        input.push_mouse_move({180 + 25 * i, 108 + 10 * i});
    input.push_mouse_button(MouseButton::Left, false, {280, 148});
    run();
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 200);
    EXPECT_EQ(r.top, 140);
    EXPECT_EQ(r.right - r.left, 200);
    // The four mouse steps cause one WM_MOVE between them, because the window is moved when the
    // button is released.
    EXPECT_EQ(count_of(w, WM_MOVE), 2); // once at creation, once for the move
    EXPECT_EQ(GetCapture(), 0);
    // From the keyboard: SC_MOVE, two steps right, Enter.
    PostMessage(w, WM_SYSCOMMAND, SC_MOVE, 0);
    // Lets the program enter the keyboard move before the keys arrive.
    run();
    for (uint8_t vk : {uint8_t(VK_RIGHT), uint8_t(VK_RIGHT), uint8_t(VK_RETURN)}) {
        input.push_key(vk, true);
        input.push_key(vk, false);
    }
    run();
    GetWindowRect(w, &r);
    // Each arrow press moves the window 8 pixels, so two take the left edge from 200 to 216; Enter
    // accepts the position.
    EXPECT_EQ(r.left, 216);
    EXPECT_EQ(r.top, 140);
}

TEST_F(WindowTest, TheClipboardViewerHearsOfEveryChange) {
    HWND viewer = 0;
    start("viewer", [&] {
        viewer = make_window("Viewer", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
        // Returns the viewer that was there before, and none was. The viewer is started ahead of
        // the writer so that it has joined when the change comes.
        EXPECT_EQ(SetClipboardViewer(viewer), 0);
        pump();
        return 0;
    });
    start("writer", [&] {
        HWND w = make_window("Writer", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
        // Emptying, filling and closing count together as one change, so the viewer is told once.
        // The block belongs to the clipboard after SetClipboardData, and the writer does not free
        // it.
        OpenClipboard(w);
        EmptyClipboard();
        SetClipboardData(CF_TEXT, GlobalAlloc(0x0002, 4));
        CloseClipboard();
        return 0;
    });
    run();
    EXPECT_EQ(count_of(viewer, WM_DRAWCLIPBOARD), 2); // on joining, and for the change
    EXPECT_EQ(GetClipboardViewer(), viewer);
}

TEST_F(WindowTest, ScrollWindowMovesThePictureAndInvalidatesTheStripLeftBehind) {
    HWND w = 0;
    RECT update{};
    start("app", [&] {
        // A popup without a border has a client area equal to its full 200 by 100.
        w = make_window("S", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
        // Paints what creation left invalid; otherwise the update rectangle would cover the whole
        // window and hide the strip.
        UpdateWindow(w);
        ScrollWindow(w, 0, -10, nullptr, nullptr);
        GetUpdateRect(w, &update, FALSE);
        return 0;
    });
    run();
    EXPECT_EQ(update.left, 0);
    EXPECT_EQ(update.top, 90);
    EXPECT_EQ(update.right, 200);
    EXPECT_EQ(update.bottom, 100);
}

TEST_F(WindowTest, BadArgumentsAreRefusedWithTheApisFailureValues) {
    start("app", [&] {
        HWND w = make_window("W", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
        WNDCLASS bad{};
        EXPECT_EQ(RegisterClass(nullptr), 0);
        EXPECT_EQ(RegisterClass(&bad), 0) << "no name, no procedure";
        // make_window has already registered this name above, so a complete class is still turned
        // down.
        bad.lpszClassName = "Traced";
        bad.lpfnWndProc = traced_proc;
        EXPECT_EQ(RegisterClass(&bad), 0) << "the name is taken";
        EXPECT_EQ(CreateWindow("NoSuchClass", "x", 0, 0, 0, 10, 10, 0, 0, 0, nullptr), 0);
        EXPECT_EQ(CreateWindow("Traced", "x", WS_CHILD, 0, 0, 10, 10, 0x7777, 0, 0, nullptr), 0);
        // The class reserves no extra window bytes, so offset 400 is out of range.
        EXPECT_EQ(GetWindowLong(w, 400), 0);
        EXPECT_EQ(SetWindowWord(w, -100, 5), 0);
        EXPECT_EQ(GetWindowLong(0x7777, GWL_STYLE), 0);
        // These calls have no result to check; they only have to return when given a null pointer
        // or an unknown window.
        GetWindowRect(w, nullptr);
        GetClientRect(0x7777, nullptr);
        SetWindowText(w, nullptr);
        // Null text replaces the title W with an empty one.
        EXPECT_EQ(GetWindowTextLength(w), 0);
        char tiny[3];
        SetWindowText(w, "Longer");
        // Three bytes hold two characters and the terminator, and the returned length leaves the
        // terminator out.
        EXPECT_EQ(GetWindowText(w, tiny, sizeof(tiny)), 2);
        EXPECT_STREQ(tiny, "Lo");
        EXPECT_EQ(BeginPaint(w, nullptr), 0);
        EXPECT_EQ(ReleaseDC(w, 0x7777), 0);
        MSG msg;
        EXPECT_FALSE(PeekMessage(nullptr, 0, 0, 0, PM_REMOVE));
        // It has to return at once: waiting on a window that can never receive a message would
        // block the task.
        EXPECT_FALSE(GetMessage(&msg, 0x7777, 0, 0)) << "a filter window that does not exist";
        EXPECT_EQ(SetTimer(0x7777, 1, 10, nullptr), 0u);
        EXPECT_FALSE(KillTimer(w, 99));
        EXPECT_EQ(SetCapture(0x7777), 0);
        EXPECT_EQ(SetFocus(0x7777), 0);
        EXPECT_EQ(CallWindowProc(reinterpret_cast<WNDPROCPTR>(static_cast<intptr_t>(0x1234)), w,
                                 WM_USER, 0, 0),
                  0);
        EXPECT_FALSE(OpenClipboard(0x7777));
        // Only registered formats have names to return; CF_TEXT is predefined.
        EXPECT_EQ(GetClipboardFormatName(CF_TEXT, tiny, sizeof(tiny)), 0);
        EXPECT_FALSE(UnregisterClass("Traced", 0)) << "a class with windows stays";
        return 0;
    });
    run();
}

TEST_F(WindowTest, HelpQuitClosesTheHelpViewerInsteadOfStartingIt) {
    HWND viewer = 0;
    start("WINHELP", [&] {
        // Its own class name keeps this window apart from the Traced ones. The task has to be
        // waiting here before the other program asks for help to quit.
        viewer = make_window("Help", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, "HelpViewer");
        pump([&] { return !IsWindow(viewer); });
        return 0;
    });
    start("app", [&] {
        EXPECT_TRUE(WinHelp(0, "C:\\WINDOWS\\KESTRA\\KESTRA.HLP", HELP_QUIT, 0));
        // Without a file name the request fails.
        EXPECT_FALSE(WinHelp(0, nullptr, HELP_CONTENTS, 0));
        return 0;
    });
    run();
    EXPECT_EQ(count_of(viewer, WM_CLOSE), 1);
    EXPECT_FALSE(IsWindow(viewer));
}

TEST_F(WindowTest, MaximizeMinimizeAndRestoreComeBackToTheNormalPlace) {
    start("app", [&] {
        HWND w = make_window("W", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 40, 300, 200);
        RECT r;
        ShowWindow(w, SW_SHOWMAXIMIZED);
        EXPECT_TRUE(IsZoomed(w));
        GetClientRect(w, &r);
        // Maximized, the client area spans the full screen width of 640.
        EXPECT_EQ(r.right, 640);
        ShowWindow(w, SW_MINIMIZE);
        EXPECT_TRUE(IsIconic(w));
        EXPECT_FALSE(IsZoomed(w));
        ShowWindow(w, SW_RESTORE);
        EXPECT_TRUE(IsZoomed(w)) << "an icon restores to the state it left";
        ShowWindow(w, SW_RESTORE);
        EXPECT_FALSE(IsZoomed(w));
        GetWindowRect(w, &r);
        EXPECT_EQ(r.left, 30);
        EXPECT_EQ(r.top, 40);
        // Right and bottom follow from the creation values: 30 + 300 and 40 + 200. The normal
        // place thus survives both the maximized and the iconic state.
        EXPECT_EQ(r.right, 330);
        EXPECT_EQ(r.bottom, 240);
        // The sizes the class and the procedure see follow each state.
        EXPECT_GE(count_of(w, WM_SIZE), 4);
        return 0;
    });
    run();
}

// Class names match without regard to case as code page 1252 folds it, the way atoms and
// lstrcmpi do: accented capitals find their small letters.
TEST_F(WindowTest, ClassNamesFoldCaseAsTheCodePageDoes) {
    struct Case {
        const char* registered;
        const char* asked;
        bool found;
    };
    // The accented pairs differ by 0x20: C4 and E4, C9 and E9, DE and FE. Folding changes case
    // only and strips no accent, so Cafe must not find the accented name.
    const Case cases[] = {
        {"Notepad", "NOTEPAD", true},
        {"\xC4rger", "\xE4RGER", true}, // Ärger, äRGER
        {"Caf\xE9", "CAF\xC9", true},   // Café, CAFÉ
        {"Caf\xE9", "Cafe", false},
        {"\xDE"
         "orn",
         "\xFE"
         "ORN",
         true}, // Þorn, þORN
    };
    start("app", [&] {
        for (const Case& c : cases) {
            WNDCLASS wc{};
            wc.lpfnWndProc = traced_proc;
            wc.lpszClassName = c.registered;
            ATOM atom = RegisterClass(&wc);
            EXPECT_NE(atom, 0) << c.registered;
            WNDCLASS info{};
            // Finding, creating and unregistering are each tried with the asked name, and all
            // three must agree on whether it matches.
            EXPECT_EQ(GetClassInfo(0, c.asked, &info) != 0, c.found) << c.asked;
            HWND w = CreateWindow(c.asked, "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
            EXPECT_EQ(w != 0, c.found) << c.asked;
            // A class that still has windows cannot be unregistered, so the window goes first.
            if (w)
                DestroyWindow(w);
            EXPECT_EQ(UnregisterClass(c.asked, 0) != 0, c.found) << c.asked;
            // Where the asked name did not match, the class is still registered and is removed
            // here under its own name; after a match this finds nothing left to do.
            UnregisterClass(c.registered, 0);
        }
        return 0;
    });
    run();
}

} // namespace
} // namespace w16::user::testing

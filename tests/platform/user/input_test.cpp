/*
 * Pushes simulated keys, mouse moves and clicks into the session's input queue and checks what
 * comes out: window messages, keyboard hook calls, clipboard bitmaps and the request for the menu
 * bar. A test gives start() a task body that makes its window and waits in pump(); a first run()
 * brings the task to that wait before any input is pushed. Later run() calls let the task fetch
 * the input, and the results are read from trace() or from the hook's log. The hook is a plain
 * function, so it finds that log through a global which the fixture sets for the life of a test.
 */
#include "user_fixture.h"

#include "user/input_queue.h"

namespace w16::user::testing {
namespace {

// The hook appends to seen, shift_state and codes on each call, so the same index in all three
// belongs to the same call.
struct HookLog {
    std::vector<std::pair<WPARAM, DWORD>> seen; // key, keystroke data
    std::vector<short> shift_state;             // GetKeyState(VK_SHIFT) in the hook
    std::vector<short> codes;
    // This must hold the token from SetWindowsHook before a key arrives, since DefHookProc follows
    // it to the next hook.
    HHOOK next = 0;
    // With 0 the hook takes nothing, as no test pushes a key numbered 0.
    UINT swallow = 0;             // a key whose key-down the hook takes
    bool swallow_release = false; // and its release too
    size_t queue_length_at_hook = 0;
};
// A hook procedure has no context argument, so this is its only way to the running test's log.
HookLog* g_hook = nullptr;

// The call is logged before the decision to swallow, so swallowed keys appear in the log as well.
LRESULT keyboard_hook(short code, WPARAM vk, LPARAM data) {
    g_hook->seen.push_back({vk, static_cast<DWORD>(data)});
    g_hook->shift_state.push_back(GetKeyState(VK_SHIFT));
    g_hook->codes.push_back(code);
    // Bit 31 of the data marks a release. With swallow set to 'S' and swallow_release false, S
    // going down answers 1 and S coming up is passed on. A negative code is never swallowed, as
    // the hook convention asks.
    if (code >= 0 && vk == g_hook->swallow && (!(data & 0x80000000) || g_hook->swallow_release))
        return 1;
    return DefHookProc(code, vk, data, &g_hook->next);
}

class InputTest : public UserFixture {
protected:
    InputTest() { g_hook = &m_hook; }
    // The log is a member and dies with the fixture, so the global must not outlive it.
    ~InputTest() override { g_hook = nullptr; }
    InputQueue& input() { return InputQueue::of(session()); }
    // Runs the scheduler after the one event, so the task has dealt with it before the next is
    // pushed. Tests that want several events queued together call push_key themselves.
    void key(uint8_t vk, bool down) {
        input().push_key(vk, down);
        run();
    }
    HookLog m_hook;
};

// The range from WM_KEYFIRST to WM_KEYLAST takes in character messages too. The test that compares
// the whole list sees none, because the one key in it that types is swallowed as it goes down.
std::vector<std::pair<UINT, WPARAM>> keys_received(HWND hwnd) {
    std::vector<std::pair<UINT, WPARAM>> out;
    for (const Received& r : trace().received)
        if (r.hwnd == hwnd && r.message >= WM_KEYFIRST && r.message <= WM_KEYLAST)
            out.push_back({r.message, r.wparam});
    return out;
}

TEST_F(InputTest, AKeyboardHookSeesEveryKeyEventBeforeTheQueueAndCanSwallowIt) {
    HWND w = 0;
    m_hook.swallow = 'S';
    start("app", [&] {
        w = make_window("W", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100);
        // The token is stored while the task starts up, before the test pushes its first key.
        m_hook.next = SetWindowsHook(WH_KEYBOARD, keyboard_hook);
        pump();
        return 0;
    });
    run();
    // Shift goes down before S, so that the hook call for S can be asked whether it sees Shift as
    // held.
    for (uint8_t vk : {uint8_t(VK_CONTROL), uint8_t(VK_SHIFT), uint8_t('S')})
        key(vk, true);
    for (uint8_t vk : {uint8_t('S'), uint8_t(VK_SHIFT), uint8_t(VK_CONTROL)})
        key(vk, false);
    key(VK_MENU, true);
    key(VK_MENU, false);

    std::vector<WPARAM> hooked;
    for (auto& [vk, data] : m_hook.seen)
        hooked.push_back(vk);
    EXPECT_EQ(hooked, (std::vector<WPARAM>{VK_CONTROL, VK_SHIFT, 'S', 'S', VK_SHIFT, VK_CONTROL,
                                           VK_MENU, VK_MENU}));
    // Key-ups have bit 31; the hook saw Shift down when S came, from the earlier event.
    EXPECT_TRUE(m_hook.seen[3].second & 0x80000000u);
    EXPECT_FALSE(m_hook.seen[2].second & 0x80000000u);
    EXPECT_TRUE(m_hook.shift_state[2] & 0x8000);
    // Index 1 is the key-down of Shift itself: the hook runs before the key state takes in the
    // event it is called for.
    EXPECT_FALSE(m_hook.shift_state[1] & 0x8000);
    // The swallowed key-down never reached the window; its key-up did.
    auto received = keys_received(w);
    // Eight events give seven messages, the key-down of S being the one lost. Alt arrives as the
    // WM_SYSKEY pair.
    std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, VK_SHIFT}, {WM_KEYUP, 'S'},
        {WM_KEYUP, VK_SHIFT},     {WM_KEYUP, VK_CONTROL}, {WM_SYSKEYDOWN, VK_MENU},
        {WM_SYSKEYUP, VK_MENU}};
    EXPECT_EQ(received, expected);
}

TEST_F(InputTest, KeystrokeDataCarriesRepeatScanCodeAltAndPreviousStateBits) {
    HWND w = 0;
    start("app", [&] {
        w = make_window("W", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100);
        pump();
        return 0;
    });
    run();
    input().push_key('A', true);
    // A held key sends separate messages, each with a repeat count of 1, rather than one message
    // with a larger count.
    input().push_key('A', true, true);
    input().push_key('A', true, true);
    input().push_key('A', false);
    input().push_key(VK_MENU, true);
    input().push_key('X', true);
    input().push_key('X', false);
    input().push_key(VK_MENU, false);
    run();
    // Character messages are left out, so the eight pushes match indices 0 to 7, with Alt going
    // down at 4 and up at 7.
    std::vector<std::pair<UINT, DWORD>> got;
    for (const Received& r : trace().received)
        if (r.hwnd == w && r.message >= WM_KEYFIRST && r.message <= WM_KEYLAST &&
            r.message != WM_CHAR && r.message != WM_SYSCHAR)
            got.push_back({r.message, static_cast<DWORD>(r.lparam)});
    ASSERT_EQ(got.size(), 8u);
    // The low word is the repeat count 1 and bits 16 to 23 hold the scan code 0x1E. The 0x4 in the
    // next values is bit 30, key already down; the 0xC of the release is bits 31 and 30 together.
    EXPECT_EQ(got[0], std::make_pair(UINT(WM_KEYDOWN), DWORD(0x001E0001)));
    EXPECT_EQ(got[1], std::make_pair(UINT(WM_KEYDOWN), DWORD(0x401E0001)));
    EXPECT_EQ(got[2], std::make_pair(UINT(WM_KEYDOWN), DWORD(0x401E0001)));
    EXPECT_EQ(got[3], std::make_pair(UINT(WM_KEYUP), DWORD(0xC01E0001)));
    EXPECT_EQ(got[5].first, UINT(WM_SYSKEYDOWN));
    EXPECT_EQ(got[5].second, DWORD(0x202D0001)); // Alt down: bit 29; scan code of X
    EXPECT_EQ(got[6].first, UINT(WM_SYSKEYUP));
    // Typing with Shift makes capitals; a plain key the small letter.
    std::string typed;
    for (const Received& r : trace().received)
        if (r.hwnd == w && r.message == WM_CHAR)
            typed += static_cast<char>(r.wparam);
    // The first press and both repeats type a letter each. X adds nothing, since no WM_CHAR comes
    // for a key pressed with Alt.
    EXPECT_EQ(typed, "aaa");
}

TEST_F(InputTest, CaptureDeliversMouseMessagesInClientCoordinatesEvenHiddenOrMinimized) {
    HWND w = 0;
    int phase = 0;
    start("app", [&] {
        w = make_window("W", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 150);
        SetCapture(w);
        // The test changes phase from outside the task, then posts WM_NULL so that the waiting
        // pump() wakes and looks at its condition again.
        pump([&] { return phase == 1; });
        ShowWindow(w, SW_HIDE);
        pump([&] { return phase == 2; });
        ShowWindow(w, SW_SHOWMINNOACTIVE);
        pump();
        return 0;
    });
    run();
    auto moves = [&] {
        std::vector<POINT> out;
        for (const Received& r : trace().received)
            if (r.hwnd == w && r.message == WM_MOUSEMOVE) {
                // The coordinates are signed 16-bit words. An x of -95 travels as 0xFFA1 and would
                // read as 65441 without the cast to short.
                POINT p{static_cast<short>(LOWORD(r.lparam)), static_cast<short>(HIWORD(r.lparam))};
                out.push_back(p);
            }
        return out;
    };
    // The window's corner is at (100, 100), so this screen point lies left of and above its client
    // area.
    input().push_mouse_move({5, 7});
    run();
    phase = 1;
    PostMessage(w, WM_NULL, 0, 0);
    run();
    // Screen x 600 less the window's left edge of 100 is about 500 in client terms; the check for
    // more than 400 leaves room for the frame.
    input().push_mouse_move({600, 400});
    run();
    phase = 2;
    PostMessage(w, WM_NULL, 0, 0);
    run();
    input().push_mouse_move({20, 30});
    run();
    std::vector<POINT> got = moves();
    ASSERT_EQ(got.size(), 3u);
    // While normal: negative off the left and top of the client area.
    EXPECT_LT(got[0].x, 0);
    EXPECT_LT(got[0].y, 0);
    // While hidden the capture still takes them, wherever the pointer is.
    EXPECT_GT(got[1].x, 400);
    // Minimized: the icon is the client area; ClientToScreen gives the screen point back.
    POINT last = got[2];
    // Converting back to the screen spares the test from knowing where the icon was placed.
    ClientToScreen(w, &last);
    EXPECT_EQ(last.x, 20);
    EXPECT_EQ(last.y, 30);
    EXPECT_TRUE(IsIconic(w));
}

TEST_F(InputTest, DoubleClicksOnlyForClassesThatAskForThem) {
    HWND plain = 0, dbl = 0;
    start("app", [&] {
        plain = make_window("Plain", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
        // The class style needs a class of its own, hence the separate name. At x 200 the window
        // stays clear of the plain one, so clicks at 50 and 250 each hit one window.
        dbl = make_window("Dbl", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100, 0, CS_DBLCLKS, "Dbl");
        pump();
        return 0;
    });
    run();
    for (int x : {50, 250}) {
        // Both clicks are queued with no advance of the clock between them, so they fall within
        // the double-click time.
        for (int i = 0; i < 2; ++i) {
            input().push_mouse_button(MouseButton::Left, true, {x, 50});
            input().push_mouse_button(MouseButton::Left, false, {x, 50});
        }
        run();
    }
    EXPECT_EQ(count_of(plain, WM_LBUTTONDOWN), 2);
    EXPECT_EQ(count_of(plain, WM_LBUTTONDBLCLK), 0);
    // The second press comes as WM_LBUTTONDBLCLK in place of WM_LBUTTONDOWN, so each counts once.
    EXPECT_EQ(count_of(dbl, WM_LBUTTONDOWN), 1);
    EXPECT_EQ(count_of(dbl, WM_LBUTTONDBLCLK), 1);
    // Far apart in time: two single clicks.
    input().push_mouse_button(MouseButton::Left, true, {250, 50});
    input().push_mouse_button(MouseButton::Left, false, {250, 50});
    run();
    // Without this step the next press would follow the last one at once and could pair with it.
    scheduler().advance(600);
    input().push_mouse_button(MouseButton::Left, true, {250, 50});
    input().push_mouse_button(MouseButton::Left, false, {250, 50});
    run();
    // The count stays at 1: neither the press right after the double-click nor the late one made
    // another.
    EXPECT_EQ(count_of(dbl, WM_LBUTTONDBLCLK), 1);
}

TEST_F(InputTest, PrintScreenPutsTheWholeScreenOnTheClipboardAsABitmap) {
    start("app", [&] {
        make_window("W", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100);
        pump();
        return 0;
    });
    run();
    key(VK_SNAPSHOT, true);
    key(VK_SNAPSHOT, false);
    ASSERT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_EQ(CountClipboardFormats(), 1);
    OpenClipboard(0);
    HBITMAP bitmap = GetClipboardData(CF_BITMAP);
    BITMAP info{};
    // The bitmap belongs to the clipboard, so it is measured before CloseClipboard and not deleted
    // here.
    GetObject(bitmap, sizeof(info), &info);
    EXPECT_EQ(info.bmWidth, 640);
    EXPECT_EQ(info.bmHeight, 480);
    CloseClipboard();
    // Alt+Print Screen: the active window with its frame.
    key(VK_MENU, true);
    key(VK_SNAPSHOT, true);
    key(VK_SNAPSHOT, false);
    key(VK_MENU, false);
    OpenClipboard(0);
    GetObject(GetClipboardData(CF_BITMAP), sizeof(info), &info);
    // These are the outer measurements given to make_window, which shows that the frame is in the
    // picture.
    EXPECT_EQ(info.bmWidth, 200);
    EXPECT_EQ(info.bmHeight, 100);
    CloseClipboard();
}

TEST_F(InputTest, APeekThatLeavesTheKeyQueuedCallsTheHookWithNoRemove) {
    HWND w = 0;
    bool go = false;
    start("app", [&] {
        w = make_window("W", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100);
        m_hook.next = SetWindowsHook(WH_KEYBOARD, keyboard_hook);
        // The flag, the key and the WM_NULL are all set up before the next run(), so the key is
        // still queued when this wait ends.
        pump([&] { return go; });
        MSG msg;
        EXPECT_TRUE(PeekMessage(&msg, 0, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE | PM_NOYIELD));
        EXPECT_TRUE(PeekMessage(&msg, 0, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE | PM_NOYIELD));
        EXPECT_EQ(msg.wParam, WPARAM(VK_CAPITAL));
        EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1) << "Caps Lock toggles on its key-down";
        // With the hook gone, the pump() that follows can add no more codes to the log.
        UnhookWindowsHook(WH_KEYBOARD, keyboard_hook);
        pump();
        return 0;
    });
    run();
    go = true;
    InputQueue::of(session()).push_key(VK_CAPITAL, true);
    PostMessage(w, WM_NULL, 0, 0);
    run();
    EXPECT_EQ(m_hook.codes, (std::vector<short>{HC_NOREMOVE, HC_ACTION}));
}

// Only Alt (or F10) pressed and released with nothing else pressed meanwhile selects the menu
// bar, whatever took the other key: the system (Print Screen), a hook, or nobody (a host that
// never reported the release).
TEST_F(InputTest, OnlyAMenuKeyPressedAloneAsksForTheMenuBar) {
    struct Event {
        uint8_t vk; // 0: a click
        bool down;
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
        UINT hooked; // a key the hook takes wholly
        int menus;
    };
    const Case cases[] = {
        {"Alt alone", {{VK_MENU, true}, {VK_MENU, false}}, 0, 1},
        {"F10 alone", {{VK_F10, true}, {VK_F10, false}}, 0, 1},
        {"Alt+Print Screen",
         {{VK_MENU, true}, {VK_SNAPSHOT, true}, {VK_SNAPSHOT, false}, {VK_MENU, false}},
         0,
         0},
        {"Alt+Print Screen, its release unreported",
         {{VK_MENU, true}, {VK_SNAPSHOT, true}, {VK_MENU, false}},
         0,
         0},
        {"Alt with a key a hook takes",
         {{VK_MENU, true}, {'K', true}, {'K', false}, {VK_MENU, false}},
         'K',
         0},
        {"Alt with a click", {{VK_MENU, true}, {0, true}, {VK_MENU, false}}, 0, 0},
        {"Alt with a letter", {{VK_MENU, true}, {'Q', true}, {'Q', false}, {VK_MENU, false}}, 0, 0},
    };
    HWND w = 0;
    start("app", [&] {
        w = make_window("W", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100);
        SetFocus(w);
        m_hook.next = SetWindowsHook(WH_KEYBOARD, keyboard_hook);
        pump();
        UnhookWindowsHook(WH_KEYBOARD, keyboard_hook);
        return 0;
    });
    run();
    for (const Case& c : cases) {
        m_hook.swallow = c.hooked;
        m_hook.swallow_release = true;
        // The trace keeps growing across cases, so without this a case would also count the menu
        // requests of those before it.
        trace().received.clear();
        for (const Event& e : c.events) {
            if (e.vk) {
                input().push_key(e.vk, e.down);
            } else {
                input().push_mouse_button(MouseButton::Left, true, {50, 50});
                input().push_mouse_button(MouseButton::Left, false, {50, 50});
            }
            // Each event is handled before the next is pushed, as it would be with a person
            // typing.
            run();
        }
        int menus = 0;
        // The low four bits of a system command are reserved for the system's use, so they are
        // masked off before the comparison with SC_KEYMENU.
        for (const Received& r : trace().received)
            if (r.hwnd == w && r.message == WM_SYSCOMMAND && (r.wparam & 0xFFF0) == SC_KEYMENU &&
                r.lparam == 0) // Alt+letter asks for the item of that mnemonic instead
                ++menus;
        EXPECT_EQ(menus, c.menus) << c.name;
    }
}

} // namespace
} // namespace w16::user::testing

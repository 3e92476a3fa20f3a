#include <vector>

#include "kernel/program_start.h"
#include "quillmar_fixture.h"
#include "user/session_user.h"
#include "user/keyboard_hooks.h"

namespace w16::testing {
namespace {

struct Seen {
    UINT message;
    WPARAM wparam;
    bool operator==(const Seen&) const = default;
};
std::vector<Seen> s_owner;    // what the registered windows receive
std::vector<Seen> s_other;    // what the program with the focus receives
std::function<void()> s_step; // run by the owner's task on WM_USER

LRESULT record_into(std::vector<Seen>& log, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_KEYDOWN || message == WM_KEYUP)
        log.push_back({message, wparam});
    if (message == WM_USER && s_step)
        s_step();
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProc(hwnd, message, wparam, lparam);
}
LRESULT owner_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return record_into(s_owner, h, m, w, l);
}
LRESULT other_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return record_into(s_other, h, m, w, l);
}

HWND make_window(const char* name, WNDPROCPTR proc, bool show) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = current_instance();
    wc.lpszClassName = name;
    RegisterClass(&wc);
    HWND hwnd = CreateWindow(name, name, WS_OVERLAPPEDWINDOW, 20, 20, 200, 120, 0, 0,
                             current_instance(), nullptr);
    if (show) {
        ShowWindow(hwnd, SW_SHOWNORMAL);
        SetFocus(hwnd);
    }
    return hwnd;
}

void message_loop() {
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

constexpr WORD kCtrlShift = 3;

class Hotkeys : public QuillmarTest {
protected:
    Hotkeys() {
        s_owner.clear();
        s_other.clear();
        s_step = nullptr;
    }
    ~Hotkeys() override { s_step = nullptr; }

    // The owner's program registers for two hidden windows; another program has the focus.
    void start_programs() {
        start_task([this](const Quillmar& q) {
            lib = q;
            w1 = make_window("OWNER1", owner_proc, false);
            w2 = make_window("OWNER2", owner_proc, false);
            message_loop();
        });
        start_inline_task(automation.session(), "OTHER", [this](uint16_t) {
            other = make_window("OTHER", other_proc, true);
            message_loop();
            return 0;
        });
        ASSERT_TRUE(automation.run_until_idle().idle);
    }
    // Runs `step` inside the owner's task.
    void in_owner(std::function<void()> step) {
        s_step = std::move(step);
        PostMessage(w1, WM_USER, 0, 0);
        ASSERT_TRUE(automation.run_until_idle().idle);
        s_step = nullptr;
    }
    void ctrl_shift(uint8_t vk) { user().chord({VK_CONTROL, VK_SHIFT, vk}); }
    user::SessionUser user() { return user::SessionUser(automation.session()); }
    bool hooked() { return user::HookChains::of(automation.session()).installed(WH_KEYBOARD); }
    // The WM_KEYDOWNs the other program saw for `vk`.
    size_t other_downs(WPARAM vk) {
        size_t n = 0;
        for (const Seen& s : s_other)
            n += s.message == WM_KEYDOWN && s.wparam == vk;
        return n;
    }
    void stop() {
        PostMessage(other, WM_CLOSE, 0, 0);
        PostMessage(w2, WM_CLOSE, 0, 0);
        PostMessage(w1, WM_CLOSE, 0, 0);
        finish();
    }

    Quillmar lib;
    HWND w1 = 0, w2 = 0, other = 0;
};

TEST_F(Hotkeys, RegistrationRules) {
    start_programs();
    in_owner([&] {
        EXPECT_FALSE(hooked());
        EXPECT_EQ(lib.CREATEHK('A', kCtrlShift, w1, 1036), w1);
        EXPECT_TRUE(hooked());
        EXPECT_EQ(lib.CREATEHK('A', kCtrlShift, w1, 1037), static_cast<HWND>(-1));
        EXPECT_EQ(lib.CREATEHK('A', kCtrlShift, w2, 1038), static_cast<HWND>(-1));
        EXPECT_EQ(lib.CREATEHK('A', 2, w2, 1039), w2);
        // The keystroke procedure itself: HC_NOREMOVE is handled, a negative code and a
        // release pass on, and Ctrl or Alt keys never match.
        EXPECT_EQ(lib.CREATEHK('Z', 0, w1, 77), w1);
        EXPECT_EQ(lib.CREATEHK(VK_CONTROL, 0, w1, 78), w1);
        EXPECT_EQ(lib.KBPROC(HC_NOREMOVE, 'Z', 1), 1);
        EXPECT_NE(lib.KBPROC(-1, 'Z', 1), 1);
        EXPECT_NE(lib.KBPROC(HC_ACTION, 'Z', static_cast<LPARAM>(0xC0000001u)), 1);
        EXPECT_NE(lib.KBPROC(HC_ACTION, VK_CONTROL, 1), 1);
        lib.KILLHK(w1); // 'A'; the order keeps 'Z' and VK_CONTROL
        lib.KILLHK(w1);
        lib.KILLHK(w1);
        EXPECT_EQ(lib.CREATEHK('A', kCtrlShift, w1, 1036), w1);
        for (WORD key = 0; key < 1022; ++key)
            ASSERT_EQ(lib.CREATEHK(static_cast<WORD>(0x1000 + key), 0, w2, 1), w2);
        EXPECT_EQ(lib.CREATEHK(0x7777, 7, w2, 1), static_cast<HWND>(-2));
        for (int i = 0; i < 1023; ++i)
            lib.KILLHK(w2);
        lib.KILLHK(w2); // none left for w2: nothing changes
        EXPECT_TRUE(hooked());
        lib.KILLHK(w1);
        EXPECT_FALSE(hooked());
        EXPECT_EQ(lib.CREATEHK('A', kCtrlShift, w2, 1), w2);
        EXPECT_TRUE(hooked());
        lib.KILLHK(w2);
    });
    stop();
    // Only the HC_NOREMOVE call posted its command.
    EXPECT_EQ(s_owner, (std::vector<Seen>{{WM_KEYDOWN, 77}}));
}

// Another program gets -1 for pairs already held, whichever program holds them.
TEST_F(Hotkeys, ASecondProgramGetsMinusOneForHeldPairs) {
    start_programs();
    in_owner([&] { EXPECT_EQ(lib.CREATEHK('S', kCtrlShift, w1, 1036), w1); });
    HWND answer = 0;
    start_inline_task(automation.session(), "SECOND", [&](uint16_t) {
        HINSTANCE instance = LoadLibrary(kQuillmarPath);
        auto create = reinterpret_cast<HWND (*)(WORD, WORD, HWND, WORD)>(
            GetProcAddress(instance, MAKEINTRESOURCE(30)));
        answer = create('S', kCtrlShift, other, 2000);
        FreeLibrary(instance);
        return 0;
    });
    ASSERT_TRUE(automation.run_until_idle().idle);
    EXPECT_EQ(answer, static_cast<HWND>(-1));
    in_owner([&] { lib.KILLHK(w1); });
    stop();
}

// Keystrokes typed into another program: a registered chord goes to its window as WM_KEYDOWN
// with the command, and the program sees neither the key-down nor its repeats, only the key-up.
TEST_F(Hotkeys, TheHookTakesRegisteredKeysFromAnyProgram) {
    start_programs();
    in_owner([&] {
        lib.CREATEHK('A', kCtrlShift, w1, 1036);
        lib.CREATEHK('B', kCtrlShift, w2, 1040);
        lib.CREATEHK('C', kCtrlShift, w1, 1041);
        lib.CREATEHK(VK_SHIFT, 4, w2, 1042);
    });
    ctrl_shift('A');
    EXPECT_EQ(s_owner, (std::vector<Seen>{{WM_KEYDOWN, 1036}}));
    EXPECT_EQ(other_downs('A'), 0u);
    EXPECT_NE(std::find(s_other.begin(), s_other.end(), Seen{WM_KEYUP, 'A'}), s_other.end());

    s_owner.clear();
    user().key_down(VK_MENU);
    user().key_press(VK_SHIFT); // Shift itself, with Alt held, matches (VK_SHIFT, 4)
    user().key_up(VK_MENU);
    user().key_down(VK_CONTROL);
    user().key_down(VK_SHIFT);
    user().key_hold('A', 2); // auto-repeat posts the command again
    user().key_up(VK_SHIFT);
    user().key_up(VK_CONTROL);
    EXPECT_EQ(s_owner,
              (std::vector<Seen>{
                  {WM_KEYDOWN, 1042}, {WM_KEYDOWN, 1036}, {WM_KEYDOWN, 1036}, {WM_KEYDOWN, 1036}}));
    EXPECT_EQ(other_downs('A'), 0u);

    s_owner.clear();
    user().chord({VK_CONTROL, VK_MENU, VK_SHIFT, 'A'}); // the masks must be equal
    user().key_press('A');
    EXPECT_TRUE(s_owner.empty());
    EXPECT_EQ(other_downs('A'), 2u);

    // KILLHK(w1) removes w1's first entry only; the order of the rest stays.
    in_owner([&] { lib.KILLHK(w1); });
    s_owner.clear();
    ctrl_shift('A');
    ctrl_shift('B');
    ctrl_shift('C');
    EXPECT_EQ(s_owner, (std::vector<Seen>{{WM_KEYDOWN, 1040}, {WM_KEYDOWN, 1041}}));
    EXPECT_EQ(other_downs('A'), 3u);
    in_owner([&] {
        lib.KILLHK(w1);
        lib.KILLHK(w1);
        lib.KILLHK(w2);
        EXPECT_TRUE(hooked()); // w2's Shift entry is left
        lib.KILLHK(w2);
        EXPECT_FALSE(hooked());
    });
    s_owner.clear();
    ctrl_shift('B');
    EXPECT_TRUE(s_owner.empty());
    EXPECT_EQ(other_downs('B'), 1u);
    stop();
}

} // namespace
} // namespace w16::testing

/*
 * Drives a session from outside, as a person at the machine would. A task makes a traced window
 * and waits in pump(); the test then clicks, types or moves the mouse through one SessionUser, and
 * the waiting loop delivers the input. Results are read from two sides: the messages that
 * traced_proc recorded, and what SessionUser reports of the screen, such as cursor name and icon
 * pixels. Input comes after a first run(), because before it no task body has made its window.
 */
#include "user_fixture.h"

#include "user/session_user.h"
#include "user/default_procedure.h"

namespace w16::user::testing {
namespace {

class AutomationTest : public UserFixture {
protected:
    // Built after the fixture's session and destroyed before it, so it can use the session for its
    // whole life.
    SessionUser automation{session()};

    // A window that paints its own icon and refuses to open, as a minimized utility does.
    HWND start_icon_program(const char* title) {
        HWND made = 0;
        // Handlers are kept per message, not per window, so this answer holds for whichever traced
        // window is asked until the trace is cleared. Returning 0 instead of nullopt also keeps
        // DefWindowProc from seeing the message.
        trace().handlers[WM_QUERYOPEN] = [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
            return 0;
        };
        start("iconic", [&made, title] {
            made = make_window(title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0);
            ShowWindow(made, SW_SHOWMINNOACTIVE);
            pump();
            return 0;
        });
        // The task writes the local through its reference before it blocks in pump(), so the
        // handle is set once this returns.
        run();
        return made;
    }
};

TEST_F(AutomationTest, OneClickOnAnIconAsksForItsSystemMenuAndADoubleClickIsRefusedByQueryOpen) {
    HWND icon = start_icon_program("Office Laser LPT1:");
    auto info = automation.find_window("Office Laser LPT1:");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->state, WindowState::Minimized);
    EXPECT_EQ(info->task, "iconic");
    Point center{(info->rect.left + info->rect.right) / 2,
                 (info->rect.top + info->rect.bottom) / 2};

    scheduler().advance(600);
    ASSERT_TRUE(automation.click(center).idle);
    const auto& requests = MenuRequests::of(session()).requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().hwnd, icon);
    EXPECT_EQ(requests.back().request, MenuRequest::SystemMenu);

    // The menu closes with Escape; a double click then asks the window to open.
    ASSERT_TRUE(automation.key_press(VK_ESCAPE).idle);
    // Counted after the single click's request, so any further request made by the double click
    // would change it.
    size_t before = requests.size();
    scheduler().advance(600);
    ASSERT_TRUE(automation.double_click(center).idle);
    // The trace was not cleared between the clicks, so a count of one also shows that the single
    // click did not ask the window to open.
    EXPECT_EQ(count_of(icon, WM_QUERYOPEN), 1);
    EXPECT_TRUE(IsIconic(icon));
    EXPECT_EQ(MenuRequests::of(session()).requests().size(), before)
        << "a double click restores, it does not open the menu";
}

TEST_F(AutomationTest, TypedTextArrivesAsCharactersWithShiftForCapitals) {
    HWND w = 0;
    start("app", [&] {
        w = make_window("Typing", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100);
        pump();
        return 0;
    });
    run();
    ASSERT_TRUE(automation.type_text("Hi, Kestra!"));
    // The loop's TranslateMessage turns key messages into WM_CHAR. Collecting that message alone
    // leaves out the Shift presses needed for H, K and the exclamation mark.
    std::string typed;
    for (const Received& r : trace().received)
        if (r.hwnd == w && r.message == WM_CHAR)
            typed += static_cast<char>(r.wparam);
    EXPECT_EQ(typed, "Hi, Kestra!");
    EXPECT_FALSE(automation.type_text("caf\xE9")) << "no key types e-acute on a US keyboard";
}

TEST_F(AutomationTest, HeldKeysRepeatWithThePreviousStateBit) {
    HWND w = 0;
    start("app", [&] {
        w = make_window("Hold", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100);
        pump();
        return 0;
    });
    run();
    ASSERT_TRUE(automation.key_hold(VK_DOWN, 3).idle);
    std::vector<bool> previous;
    for (const Received& r : trace().received)
        if (r.hwnd == w && r.message == WM_KEYDOWN)
            previous.push_back((r.lparam & (1L << 30)) != 0);
    // Bit 30 tells whether the key was already down. Holding with 3 repeats gives four key-downs,
    // the first with the bit clear, and a single key-up.
    EXPECT_EQ(previous, (std::vector<bool>{false, true, true, true}));
    EXPECT_EQ(count_of(w, WM_KEYUP), 1);
}

TEST_F(AutomationTest, TheClassCursorShowsOverTheClientAreaAndTheArrowElsewhere) {
    start("app", [&] {
        WNDCLASS wc{};
        wc.lpfnWndProc = traced_proc;
        wc.hCursor = LoadCursor(0, IDC_CROSS);
        wc.lpszClassName = "Crossed";
        RegisterClass(&wc);
        CreateWindow("Crossed", "C", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 150, 0, 0, 0,
                     nullptr);
        pump();
        return 0;
    });
    run();
    // The window spans x 100 to 300 and y 100 to 250, so this point is well inside the client
    // area, while y 105 below is five pixels under the top edge.
    ASSERT_TRUE(automation.mouse_move({200, 200}).idle);
    EXPECT_EQ(automation.cursor_name(), "cross");
    ASSERT_TRUE(automation.mouse_move({150, 105}).idle); // the caption
    EXPECT_EQ(automation.cursor_name(), "arrow");
    start("waiter", [&] {
        // SetCursor returns the cursor it replaces, here the arrow left by the move over the
        // caption. The new one outlasts this task, which has ended when the name is read.
        HCURSOR previous = SetCursor(LoadCursor(0, IDC_WAIT));
        EXPECT_EQ(previous, LoadCursor(0, IDC_ARROW));
        return 0;
    });
    run();
    EXPECT_EQ(automation.cursor_name(), "wait");
}

TEST_F(AutomationTest, AnIconsPixelsAreWhatItsWindowPainted) {
    trace().handlers[WM_PAINT] = [](HWND hwnd, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        // Puts the desktop's background behind the icon, so the right half that is not filled
        // below shows the desktop colour.
        DefWindowProc(hwnd, WM_ICONERASEBKGND, hdc, 0);
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        RECT left_half{0, 0, 16, 32};
        FillRect(hdc, &left_half, blue);
        DeleteObject(blue);
        EndPaint(hwnd, &ps);
        return 0;
    };
    HWND icon = start_icon_program("Painted");
    std::vector<uint32_t> pixels = automation.icon_pixels(icon);
    ASSERT_EQ(pixels.size(), 32u * 32u);
    // Pixels are stored row by row, 32 to a row: both samples lie in row 5, column 3 in the
    // painted half and column 20 outside it.
    EXPECT_EQ(pixels[5 * 32 + 3], 0x0000FFu);
    EXPECT_EQ(pixels[5 * 32 + 20], 0x008080u) << "the desktop behind the icon";
    auto info = automation.find_window("Painted");
    ASSERT_TRUE(info);
    start("hider", [&] {
        ShowWindow(icon, SW_HIDE);
        return 0;
    });
    run();
    EXPECT_TRUE(automation.icon_pixels(icon).empty()) << "a hidden window shows no icon";
}

} // namespace
} // namespace w16::user::testing

#include "user_fixture.h"

#include "gdi/display.h"
#include "user/caret.h"

namespace w16::user::testing {
namespace {

// A white window at (100, 100) whose caret, 2x16, stands at (10, 10) of its client area: the
// screen shows it at (110, 110) as black on white while it is on.
class CaretTest : public UserFixture {
protected:
    bool caret_on() { return screen_rgb(110, 110) == 0x000000u; }
    void advance(uint32_t ms) { ASSERT_TRUE(scheduler().advance(ms).idle); }

    // Starts the program: its window, its caret shown, then `step` commands from the test,
    // each run by the program when the test posts WM_USER, until WM_CLOSE.
    void start_program(std::function<void(HWND, int)> step) {
        start("app", [this, step] {
            m_window = make_window("W", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
            UpdateWindow(m_window);
            CreateCaret(m_window, 0, 2, 16);
            SetCaretPos(10, 10);
            ShowCaret(m_window);
            int count = 0;
            MSG msg;
            while (GetMessage(&msg, 0, 0, 0)) {
                if (msg.message == WM_USER)
                    step(m_window, count++);
                else
                    DispatchMessage(&msg);
            }
            DestroyWindow(m_window);
            return 0;
        });
        run();
    }
    void command() {
        PostMessage(m_window, WM_USER, 0, 0);
        run();
    }
    void quit() {
        PostMessage(m_window, WM_QUIT, 0, 0);
        run();
    }

    HWND m_window = 0;
};

TEST_F(CaretTest, BlinksAtTheSystemRateWhileItsProgramWaits) {
    start_program([](HWND, int) { SetCaretBlinkTime(200); });
    EXPECT_EQ(GetCaretBlinkTime(), 530u);
    EXPECT_TRUE(caret_on()) << "shown at once";
    EXPECT_EQ(screen_rgb(112, 110), 0xFFFFFFu) << "two pixels wide";
    advance(529);
    EXPECT_TRUE(caret_on());
    advance(1);
    EXPECT_FALSE(caret_on());
    advance(530);
    EXPECT_TRUE(caret_on());
    command();
    EXPECT_EQ(GetCaretBlinkTime(), 200u);
    advance(200);
    EXPECT_FALSE(caret_on());
    advance(200);
    EXPECT_TRUE(caret_on());
    quit();
}

TEST_F(CaretTest, MovingOrShowingTurnsItOnAndStartsTheBlinkAgain) {
    start_program([](HWND window, int n) {
        if (n == 0)
            SetCaretPos(30, 10);
        else if (n == 1)
            HideCaret(window);
        else
            ShowCaret(window);
    });
    advance(530);
    EXPECT_FALSE(caret_on());
    command(); // moved to (130, 110) while off: it shows there at once
    EXPECT_FALSE(caret_on()) << "nothing left behind";
    EXPECT_EQ(screen_rgb(130, 110), 0x000000u);
    advance(529);
    EXPECT_EQ(screen_rgb(130, 110), 0x000000u) << "a full period from the move";
    command(); // hidden
    EXPECT_EQ(screen_rgb(130, 110), 0xFFFFFFu);
    advance(1060);
    EXPECT_EQ(screen_rgb(130, 110), 0xFFFFFFu) << "a hidden caret does not blink";
    command(); // shown
    EXPECT_EQ(screen_rgb(130, 110), 0x000000u);
    quit();
}

// Painting over the caret, in WM_PAINT or through GetDC, turns it off meanwhile and on again
// after, drawn on the new pixels; when it goes, it leaves the window's own pixels behind.
TEST_F(CaretTest, IsOffWhileItsWindowDrawsAndLeavesNoMarkWhenItGoes) {
    std::vector<uint32_t> seen_while_painting;
    trace().handlers[WM_PAINT] = [&](HWND hwnd, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        seen_while_painting.push_back(screen_rgb(110, 110));
        RECT all{0, 0, 200, 100};
        FillRect(hdc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        EndPaint(hwnd, &ps);
        return 0;
    };
    std::vector<uint32_t> seen_while_drawing;
    start_program([&](HWND window, int n) {
        if (n == 0) {
            InvalidateRect(window, nullptr, TRUE);
        } else if (n == 1) {
            HDC hdc = GetDC(window);
            seen_while_drawing.push_back(screen_rgb(110, 110));
            RECT all{0, 0, 200, 100};
            FillRect(hdc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            ReleaseDC(window, hdc);
        } else {
            DestroyCaret();
        }
    });
    seen_while_painting.clear();
    ASSERT_TRUE(caret_on());
    command();
    EXPECT_EQ(seen_while_painting, (std::vector<uint32_t>{0xFFFFFFu}));
    EXPECT_TRUE(caret_on()) << "back after EndPaint";
    command();
    EXPECT_EQ(seen_while_drawing, (std::vector<uint32_t>{0xFFFFFFu}));
    EXPECT_TRUE(caret_on()) << "back after ReleaseDC";
    command();
    EXPECT_EQ(screen_rgb(110, 110), 0xFFFFFFu);
    EXPECT_EQ(screen_rgb(111, 125), 0xFFFFFFu);
    advance(530);
    EXPECT_EQ(screen_rgb(110, 110), 0xFFFFFFu);
    quit();
}

TEST_F(CaretTest, GoesWithItsWindow) {
    start_program([](HWND window, int) {
        DestroyWindow(window);
        PostQuitMessage(0);
    });
    command();
    Caret& caret = Caret::of(session());
    EXPECT_EQ(caret.window(), 0);
    EXPECT_FALSE(caret.drawn());
}

} // namespace
} // namespace w16::user::testing

#include "kernel/program_start.h"
#include "session/default_session.h"
#include "user/session_user.h"

namespace w16::user::testing {
namespace {

// Notepad, as a person sees it after boot: the caret blinks where the text goes, and typing or
// moving it changes the screen there.
TEST(NotepadCaret, TypingAndMovingChangeTheScreenAtTheCaretWhichBlinks) {
    std::unique_ptr<Automation> automation = session::open_default_session();
    ASSERT_EQ(session::boot_session(*automation), "");
    // The programs of the Startup group start one after the other.
    automation->run_until_idle();
    Session& session = automation->session();
    Caret& caret = Caret::of(session);
    gdi::Surface& screen = session.component<gdi::Display>().surface();
    auto pixels = [&](const Rect& r) {
        std::vector<uint32_t> out;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                out.push_back(screen.get(x, y));
        return out;
    };
    ASSERT_TRUE(caret.screen_rect());
    Rect first = *caret.screen_rect();
    EXPECT_EQ(first.width(), 1);
    std::vector<uint32_t> on = pixels(first);
    automation->advance(GetCaretBlinkTime());
    std::vector<uint32_t> off = pixels(first);
    EXPECT_NE(on, off) << "the caret blinks";
    automation->advance(GetCaretBlinkTime());
    EXPECT_EQ(pixels(first), on);

    SessionUser input(session);
    input.key_press(VK_END);
    ASSERT_TRUE(caret.screen_rect());
    Rect moved = *caret.screen_rect();
    EXPECT_GT(moved.left, first.left);
    EXPECT_EQ(moved.top, first.top);
    EXPECT_EQ(pixels(first), off) << "nothing of it stays behind";

    Rect typed = Rect{moved.left, moved.top, moved.left + 12, moved.bottom};
    std::vector<uint32_t> before = pixels(typed);
    input.type_text("W");
    ASSERT_TRUE(caret.screen_rect());
    EXPECT_GT(caret.screen_rect()->left, moved.left);
    EXPECT_NE(pixels(typed), before) << "the letter shows where the caret was";
    EXPECT_TRUE(caret.drawn());
}

// Notepad losing the activation, with its caret on or off at that moment, leaves its first row
// as its text draws it: no line of the caret stays where it stood.
TEST(NotepadCaret, LosingTheActivationLeavesNoLineInTheFirstRow) {
    for (bool caret_on : {true, false}) {
        SCOPED_TRACE(caret_on ? "the caret on" : "the caret off");
        std::unique_ptr<Automation> automation = session::open_default_session();
        ASSERT_EQ(session::boot_session(*automation), "");
        automation->run_until_idle();
        Session& session = automation->session();
        Caret& caret = Caret::of(session);
        gdi::Surface& screen = session.component<gdi::Display>().surface();
        ASSERT_TRUE(caret.screen_rect());
        HWND notepad = caret.window(); // its edit control, all of its client area
        RECT edit{};
        GetWindowRect(notepad, &edit);
        Rect row{edit.left, edit.top, edit.right, caret.screen_rect()->bottom};
        auto pixels = [&] {
            std::vector<uint32_t> out;
            for (int y = row.top; y < row.bottom; ++y)
                for (int x = row.left; x < row.right; ++x)
                    out.push_back(screen.get(x, y));
            return out;
        };
        if (caret.drawn())
            automation->advance(GetCaretBlinkTime());
        ASSERT_FALSE(caret.drawn());
        std::vector<uint32_t> without_caret = pixels();
        if (caret_on)
            automation->advance(GetCaretBlinkTime());
        ASSERT_EQ(caret.drawn(), caret_on);

        HWND other = 0;
        start_inline_task(session, "OTHER", [&](uint16_t) {
            other = CreateWindow("STATIC", "Other", WS_POPUP | WS_VISIBLE | WS_BORDER, 440, 420,
                                 190, 50, 0, 0, 0, nullptr);
            SetActiveWindow(other);
            MSG msg;
            while (GetMessage(&msg, 0, 0, 0))
                DispatchMessage(&msg);
            DestroyWindow(other);
            return 0;
        });
        automation->run_until_idle();
        ASSERT_EQ(GetActiveWindow(), other);
        EXPECT_TRUE(pixels() == without_caret) << "the row keeps a mark of the caret";
        automation->advance(2 * GetCaretBlinkTime());
        EXPECT_TRUE(pixels() == without_caret) << "the caret blinks in an inactive window";
        PostMessage(other, WM_QUIT, 0, 0);
        automation->run_until_idle();
    }
}

} // namespace
} // namespace w16::user::testing

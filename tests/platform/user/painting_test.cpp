/*
 * Runs scripted tasks on an emulated session and checks which windows are asked to repaint, which
 * rectangle they get and which pixels end up on the screen. A task body given to start makes the
 * windows and run() lets the tasks go on; the test body then looks at the locals that the task and
 * the message handlers filled by reference. Where a task must wait, the test sets a flag and posts
 * WM_NULL so that pump wakes and tests it again. A handler that returns nullopt leaves the message
 * to the window's usual handling. The last test boots the default session instead and compares
 * whole screens.
 */
#include "user_fixture.h"

#include <fstream>

#include "gdi/display.h"
#include "user/window_manager.h"

namespace w16::user::testing {
namespace {

class PaintingTest : public UserFixture {};

// Fills the whole client area on purpose: the context from BeginPaint is clipped to the update
// region, so only invalid pixels change. BeginPaint also validates that region; a handler that
// skipped it would be sent WM_PAINT again and again.
LRESULT paint_red(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT all;
    GetClientRect(hwnd, &all);
    FillRect(hdc, &all, red);
    DeleteObject(red);
    EndPaint(hwnd, &ps);
    return 0;
}

TEST_F(PaintingTest, AWindowMovedOverAnotherAndAwayRepaintsOnlyTheUncoveredPart) {
    HWND below = 0, above = 0;
    std::vector<RECT> painted;
    trace().handlers[WM_PAINT] = [&](HWND hwnd, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hwnd != below)
            return paint_red(hwnd);
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        // Records the update rectangle and draws nothing, because this test needs to know what the
        // lower window was asked to repaint, not how it looks.
        painted.push_back(ps.rcPaint);
        EndPaint(hwnd, &ps);
        return 0;
    };
    bool move_over = false, move_away = false;
    start("below", [&] {
        below = make_window("Below", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
        pump();
        return 0;
    });
    start("above", [&] {
        above = make_window("Above", WS_POPUP | WS_VISIBLE, 400, 300, 50, 40);
        // Holds the task here until the test body has looked at the screen; without the wait both
        // moves would happen in the first run and could not be told apart.
        pump([&] { return move_over; });
        SetWindowPos(above, HWND_TOP, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        pump([&] { return move_away; });
        SetWindowPos(above, HWND_TOP, 400, 300, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        pump();
        return 0;
    });
    run();
    EXPECT_EQ(screen_rgb(410, 310), 0xFF0000u);
    // Drops the paints from creation, so that whatever is recorded from here on was caused by the
    // moves.
    painted.clear();
    move_over = true;
    PostMessage(above, WM_NULL, 0, 0);
    run();
    EXPECT_TRUE(painted.empty()) << "covering a window does not repaint it";
    // (160, 130) lies inside the moved window, which now spans 150 to 200 across and 120 to 160
    // down.
    EXPECT_EQ(screen_rgb(160, 130), 0xFF0000u);
    move_away = true;
    PostMessage(above, WM_NULL, 0, 0);
    run();
    // Exactly one paint is expected, and the assertion also guards the painted[0] reads below.
    // Left is 150 - 100 = 50 and right 50 + 50 = 100; top is 120 - 100 = 20 and bottom 20 + 40 =
    // 60.
    ASSERT_EQ(painted.size(), 1u);
    // The 50x40 rectangle at (150, 120) on the screen, in the client coordinates of the window
    // at (100, 100).
    EXPECT_EQ(painted[0].left, 50);
    EXPECT_EQ(painted[0].top, 20);
    EXPECT_EQ(painted[0].right, 100);
    EXPECT_EQ(painted[0].bottom, 60);
    // And the moved window kept its picture where it went.
    EXPECT_EQ(screen_rgb(410, 310), 0xFF0000u);
}

TEST_F(PaintingTest, HidingAWindowRepaintsWhatItCoveredBeforePeekMessageReturns) {
    HWND below = 0, above = 0;
    // Starts at -1, which no correct run can leave behind, so a task that never reached the count
    // is not taken for one that saw no paint.
    int below_paints_seen_by_peek = -1;
    bool hide = false;
    trace().handlers[WM_PAINT] = [&](HWND hwnd, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
        return paint_red(hwnd);
    };
    start("below", [&] {
        below = make_window("Below", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
        pump();
        return 0;
    });
    start("above", [&] {
        above = make_window("Above", WS_POPUP | WS_VISIBLE, 250, 200, 150, 100);
        pump([&] { return hide; });
        // Counted just before hiding, so that the paints from creation are subtracted and only the
        // one caused by ShowWindow remains.
        int before = count_of(below, WM_PAINT);
        ShowWindow(above, SW_HIDE);
        MSG msg;
        // Nothing is removed from the queue; the call matters because it lets the other task run.
        // The lower window belongs to that task, so its WM_PAINT can be handled only while this
        // one yields.
        PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);
        below_paints_seen_by_peek = count_of(below, WM_PAINT) - before;
        pump();
        return 0;
    });
    run();
    hide = true;
    PostMessage(above, WM_NULL, 0, 0);
    run();
    EXPECT_EQ(below_paints_seen_by_peek, 1);
    // The hidden window spanned (250, 200) to (400, 300) and the lower one ends at (300, 250). So
    // (260, 210) was covered by both, while (380, 280) had only the desktop behind it.
    EXPECT_EQ(screen_rgb(260, 210), 0xFF0000u); // the window below, painted again
    EXPECT_EQ(screen_rgb(380, 280), 0x008080u); // the desktop, repainted by the platform
}

TEST_F(PaintingTest, AMinimizedWindowPaintsItsOwnIconAtTheBottomWithItsTitleUnderIt) {
    HWND icon = 0;
    trace().handlers[WM_ERASEBKGND] = [&](HWND hwnd, UINT, WPARAM,
                                          LPARAM) -> std::optional<LRESULT> {
        // Claims the erase is done while the window is an icon, leaving the background to the
        // WM_PAINT handler, which asks for it through WM_ICONERASEBKGND.
        if (IsIconic(hwnd))
            return 1;
        return std::nullopt;
    };
    trace().handlers[WM_PAINT] = [&](HWND hwnd, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        // Puts the desktop's background behind the icon before drawing. The check at offset (2, 2)
        // depends on it, as that point lies outside the red square.
        DefWindowProc(hwnd, WM_ICONERASEBKGND, hdc, 0);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        // The square covers 8 to 24 of the 32 pixel icon in both directions, so offset (16, 16)
        // must be red and offset (2, 2) must not be.
        RECT square{8, 8, 24, 24};
        FillRect(hdc, &square, red);
        DeleteObject(red);
        EndPaint(hwnd, &ps);
        return 0;
    };
    start("app", [&] {
        icon = make_window("Office Laser LPT1:", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                           CW_USEDEFAULT, 0);
        // The window was made without WS_VISIBLE, so it is first shown as an icon and never
        // appears at full size.
        ShowWindow(icon, SW_SHOWMINNOACTIVE);
        UpdateWindow(icon);
        pump();
        return 0;
    });
    run();
    RECT r;
    GetWindowRect(icon, &r);
    EXPECT_TRUE(IsIconic(icon));
    EXPECT_EQ(r.right - r.left, 32);
    EXPECT_GT(r.top, 400);
    EXPECT_EQ(screen_rgb(r.left + 16, r.top + 16), 0xFF0000u);
    EXPECT_EQ(screen_rgb(r.left + 2, r.top + 2), 0x008080u);
    // The title under the icon: some pixels that are not the desktop.
    int title_pixels = 0;
    // Searches 18 rows below the icon and 20 pixels to either side, since a title can be wider
    // than its icon. The bounds on x and y keep the reads on the 640 by 480 screen.
    for (int y = r.bottom; y < r.bottom + 18 && y < 480; ++y)
        for (int x = r.left - 20; x < r.right + 20; ++x)
            if (x >= 0 && screen_rgb(x, y) != 0x008080u)
                ++title_pixels;
    EXPECT_GT(title_pixels, 10);
}

TEST_F(PaintingTest, TheDesktopContextCoversTheWholeScreenAndAWindowContextOnlyWhatShows) {
    HWND below = 0;
    RECT desktop_box{}, below_box{};
    start("app", [&] {
        below = make_window("Below", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
        // Made second, so it lies on top. It covers the screen up to x = 150, which hides the
        // first 150 - 100 = 50 columns of the lower window.
        make_window("Above", WS_POPUP | WS_VISIBLE, 0, 0, 150, 480);
        HDC screen = GetDC(0);
        GetClipBox(screen, &desktop_box);
        ReleaseDC(0, screen);
        HDC hdc = GetDC(below);
        GetClipBox(hdc, &below_box);
        ReleaseDC(below, hdc);
        return 0;
    });
    run();
    EXPECT_EQ(desktop_box.left, 0);
    EXPECT_EQ(desktop_box.right, 640);
    EXPECT_EQ(desktop_box.bottom, 480);
    // The window's own coordinates: the part left of x = 150 on the screen is covered.
    EXPECT_EQ(below_box.left, 50);
    EXPECT_EQ(below_box.right, 200);
    // Both contexts were released in the task, so a count above zero would mean that GetDC and
    // ReleaseDC do not pair up.
    EXPECT_EQ(session().handles().count(HandleKind::DeviceContext), 0u);
}

TEST_F(PaintingTest, InvalidateValidateAndGetUpdateRectAgree) {
    start("app", [&] {
        HWND w = make_window("W", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
        // Paints away what creation left invalid; otherwise the first GetUpdateRect would report
        // the whole client area.
        UpdateWindow(w);
        RECT r;
        EXPECT_FALSE(GetUpdateRect(w, &r, FALSE));
        RECT a{10, 10, 30, 20}, b{50, 40, 60, 80};
        InvalidateRect(w, &a, TRUE);
        InvalidateRect(w, &b, FALSE);
        // Two separate rectangles give one bounding box: (10, 10, 30, 20) and (50, 40, 60, 80)
        // make (10, 10, 60, 80).
        EXPECT_TRUE(GetUpdateRect(w, &r, FALSE));
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.top, 10);
        EXPECT_EQ(r.right, 60);
        EXPECT_EQ(r.bottom, 80);
        // Taking the first rectangle out again leaves only the second, so the left edge moves from
        // 10 to 50. This shows that the region keeps its parts and not just the box around them.
        ValidateRect(w, &a);
        GetUpdateRect(w, &r, FALSE);
        EXPECT_EQ(r.left, 50);
        RECT outside{300, 300, 400, 400};
        // A null rectangle validates the whole client area, so the last check sees only what the
        // outside rectangle adds.
        ValidateRect(w, nullptr);
        InvalidateRect(w, &outside, TRUE); // beyond the client area: nothing to paint
        EXPECT_FALSE(GetUpdateRect(w, &r, FALSE));
        return 0;
    });
    run();
}

TEST_F(PaintingTest, TheDesktopTakesItsColourFromTheProfile) {
    std::filesystem::create_directories(folder() / "C" / "WINDOWS");
    {
        // The inner block closes the stream, so the text is written out to the file before the
        // task asks for any colour.
        std::ofstream ini(folder() / "C" / "WINDOWS" / "WIN.INI");
        ini << "[colors]\r\nBackground=255 0 0\r\nActiveTitle=0 128 0\r\nWindow=bad\r\n";
    }
    COLORREF background = 0, title = 0, window = 0;
    start("app", [&] {
        background = GetSysColor(COLOR_BACKGROUND);
        title = GetSysColor(COLOR_ACTIVECAPTION);
        window = GetSysColor(COLOR_WINDOW);
        make_window("W", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
        return 0;
    });
    run();
    EXPECT_EQ(background, RGB(255, 0, 0));
    EXPECT_EQ(title, RGB(0, 128, 0));
    EXPECT_EQ(window, RGB(255, 255, 255)) << "a value that is no colour keeps the default";
    // (300, 300) is far from the 10 by 10 window, so this pixel shows the desktop painted in the
    // profile's background colour.
    EXPECT_EQ(screen_rgb(300, 300), 0xFF0000u);
}

TEST_F(PaintingTest, InvalidatingAParentReachesItsChildrenUnlessItClipsThem) {
    for (DWORD clip : {DWORD(0), DWORD(WS_CLIPCHILDREN)}) {
        bool child_invalid = true;
        start("app", [&] {
            HWND parent = make_window("P", WS_POPUP | WS_VISIBLE | clip, 0, 0, 200, 200);
            HWND child = make_window("C", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, parent);
            // Clears the invalid areas left by creation. In the WS_CLIPCHILDREN pass the child
            // must have nothing to paint afterwards, which would fail if its first paint were
            // still due.
            UpdateWindow(parent);
            InvalidateRect(parent, nullptr, TRUE);
            RECT r;
            child_invalid = GetUpdateRect(child, &r, FALSE);
            return 0;
        });
        run();
        EXPECT_EQ(child_invalid, clip == 0) << std::hex << clip;
    }
}

// Gives each sibling a colour of its own, so that a single pixel tells which of them drew there
// last. As in paint_red, the clip of the paint context decides what really changes.
LRESULT paint_solid(HWND hwnd, COLORREF color) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    HBRUSH brush = CreateSolidBrush(color);
    RECT all;
    GetClientRect(hwnd, &all);
    FillRect(hdc, &all, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
    return 0;
}

// Two overlapping children: the first made lies on top. A child is clipped by the sibling above
// it only when it has WS_CLIPSIBLINGS; without it, what it draws shows over its sibling, and when
// both repaint the one on top paints last.
TEST_F(PaintingTest, AChildIsClippedByItsSiblingsOnlyWithClipSiblings) {
    for (DWORD clip : {0ul, static_cast<unsigned long>(WS_CLIPSIBLINGS)}) {
        trace().clear();
        // The handler and the task capture these by reference and they live for one pass only, so
        // the windows must be gone before the pass ends.
        HWND parent = 0, first = 0, second = 0;
        bool draw = false, done = false;
        trace().handlers[WM_PAINT] = [&](HWND hwnd, UINT, WPARAM,
                                         LPARAM) -> std::optional<LRESULT> {
            if (hwnd == first)
                return paint_solid(hwnd, RGB(0, 0, 255));
            if (hwnd == second)
                return paint_solid(hwnd, RGB(0, 255, 0));
            return std::nullopt;
        };
        start("app", [&] {
            parent = make_window("Parent", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
            first = make_window("First", WS_CHILD | WS_VISIBLE | clip, 10, 10, 60, 60, parent);
            second = make_window("Second", WS_CHILD | WS_VISIBLE | clip, 40, 40, 60, 60, parent);
            pump([&] { return draw; });
            // Draws outside WM_PAINT over the full 60 by 60 client area, so only the clip of the
            // context from GetDC can keep the red off the first child.
            HDC hdc = GetDC(second);
            HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
            RECT all{0, 0, 60, 60};
            FillRect(hdc, &all, red);
            DeleteObject(red);
            ReleaseDC(second, hdc);
            pump([&] { return done; });
            DestroyWindow(parent);
            return 0;
        });
        run();
        // On the screen the first child spans 110 to 170 and the second 140 to 200, both ways.
        // Point (55, 55) in the parent is (155, 155) on the screen, inside both; (185, 185)
        // belongs to the second alone.
        POINT overlap{55, 55};
        EXPECT_EQ(ChildWindowFromPoint(parent, overlap), first) << "the first child is on top";
        EXPECT_EQ(screen_rgb(155, 155), 0x0000FFu) << "the top child shows where they overlap";
        EXPECT_EQ(screen_rgb(185, 185), 0x00FF00u);
        draw = true;
        PostMessage(parent, WM_NULL, 0, 0);
        run();
        // With WS_CLIPSIBLINGS the overlap stays the first child's blue; without it the red drawn
        // through the second child covers it.
        EXPECT_EQ(screen_rgb(155, 155), clip ? 0x0000FFu : 0xFF0000u) << "clip " << clip;
        EXPECT_EQ(screen_rgb(185, 185), 0xFF0000u);
        // Lets the task leave its second pump and destroy the parent, and the children with it,
        // before the next pass makes new windows.
        done = true;
        PostMessage(parent, WM_NULL, 0, 0);
        run();
    }
}

} // namespace
} // namespace w16::user::testing

#include "session/default_session.h"
#include "user/caret.h"
#include "user/session_user.h"

namespace w16::user::testing {
namespace {

// A window that goes leaves the screen as a repaint of everything would draw it: the windows it
// uncovers draw their frames, menu bars and clients again where it stood. A second Notepad
// opens over Program Manager and the first Notepad, and closes, giving the activation back to
// Program Manager.
TEST(Uncovering, AWindowThatGoesLeavesTheScreenAsAFullRepaintDrawsIt) {
    std::unique_ptr<Automation> automation = session::open_default_session();
    ASSERT_EQ(session::boot_session(*automation), "");
    automation->run_until_idle();
    Session& session = automation->session();
    SessionUser user(session);
    std::optional<WindowInfo> first = user.find_window("Notepad - README.TXT");
    ASSERT_TRUE(first);
    // Program Manager active, so that the first Notepad is only uncovered, not activated.
    user.click({200, 8});
    // Program starts follow the Windows convention: a result of 31 or less is an error code, a
    // greater one is an instance.
    ASSERT_GT(automation->start("NOTEPAD.EXE"), 31);
    automation->run_until_idle();
    std::optional<WindowInfo> second = user.find_window("Notepad - (Untitled)");
    ASSERT_TRUE(second);
    // The windows must overlap, or closing the second would uncover nothing of the first and the
    // comparison would prove little.
    ASSERT_TRUE(second->rect.intersects(first->rect));
    PostMessage(second->hwnd, WM_CLOSE, 0, 0);
    automation->run_until_idle();
    ASSERT_FALSE(IsWindow(second->hwnd));

    gdi::Surface& screen = session.component<gdi::Display>().surface();
    // Copies the screen row by row, so entry i is the pixel at x = i % width, y = i / width.
    // Pixels under the caret become 0, because a blinking caret may be shown in one picture and
    // hidden in the other.
    auto picture = [&] {
        std::vector<uint32_t> out;
        std::optional<Rect> caret = Caret::of(session).screen_rect();
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x)
                out.push_back(caret && caret->contains(Point{x, y}) ? 0 : screen.get(x, y));
        return out;
    };
    std::vector<uint32_t> after_closing = picture();
    // A null window invalidates every window on the screen, which gives the full repaint that the
    // first picture is held against.
    InvalidateRect(0, nullptr, TRUE);
    automation->run_until_idle();
    std::vector<uint32_t> repainted = picture();
    ASSERT_EQ(after_closing.size(), repainted.size());
    int differing = 0;
    // The count goes up for each differing pixel, but only the first five are reported, so a large
    // difference does not flood the output.
    for (size_t i = 0; i < repainted.size(); ++i)
        if (after_closing[i] != repainted[i] && differing++ < 5)
            ADD_FAILURE() << "(" << i % screen.width() << ", " << i / screen.width()
                          << ") differs from a full repaint";
    EXPECT_EQ(differing, 0);
}

} // namespace
} // namespace w16::user::testing

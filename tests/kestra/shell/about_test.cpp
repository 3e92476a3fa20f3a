/*
 * Opens Kestra's about window by command and judges it by pixels on the display and by counts of
 * palettes, blocks and windows. Pixel positions start from the client area and go through
 * ClientToScreen, so they do not depend on the width of the frame. Messages and window moves are
 * followed by a settle, since closing and painting wait for the tasks to run.
 */
#include "../kestra_fixture.h"

namespace w16::testing {
namespace {

class AboutTest : public KestraTest {};

TEST_F(AboutTest, TheWindowShowsThePictureUnscaledAtTheTopLeftOfItsClientArea) {
    boot();
    command(IDM_ABOUT);
    // The title ends in a space, and window() compares whole titles, so the name without it would
    // find nothing.
    auto about = window("Kestra 1.03 ");
    ASSERT_TRUE(about);
    EXPECT_EQ(about->state, user::WindowState::Normal);
    EXPECT_EQ(about->rect.left, 158);
    EXPECT_EQ(about->rect.top, 80);
    EXPECT_EQ(about->rect.right, 441);
    EXPECT_EQ(about->rect.bottom, 380);

    // The picture's border is black and its top rows are the sky's navy: the client area's first
    // pixel is the picture's, and the white background begins past its 276 columns.
    POINT origin{0, 0};
    ClientToScreen(about->hwnd, &origin);
    auto& display = session().component<gdi::Display>();
    auto pixel = [&](int x, int y) {
        return gdi::pixel_to_rgb(display.format(), display.colors(), display.surface().get(x, y));
    };
    RECT client;
    GetClientRect(about->hwnd, &client);
    EXPECT_EQ(pixel(origin.x, origin.y), (gdi::Rgb{0, 0, 0}));
    EXPECT_EQ(pixel(origin.x + 10, origin.y + 10), (gdi::Rgb{0, 0, 0x80}));
    // Column 277 must lie inside the client area, or a white pixel there would say nothing about
    // the background.
    ASSERT_GT(client.right, 277);
    EXPECT_EQ(pixel(origin.x + 277, origin.y + 10), (gdi::Rgb{0xFF, 0xFF, 0xFF}));
}

TEST_F(AboutTest, OpeningAndClosingItTenTimesLeavesNoPaletteOrPictureBehind) {
    boot();
    // Counted before the first opening. One palette or block left behind in each round would make
    // a difference of ten.
    size_t palettes = session().handles().count(HandleKind::Palette);
    size_t blocks = automation->session().component<GlobalHeap>().live_count();
    for (int i = 0; i < 10; ++i) {
        command(IDM_ABOUT);
        auto about = window("Kestra 1.03 ");
        ASSERT_TRUE(about);
        PostMessage(about->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        settle();
        ASSERT_FALSE(window("Kestra 1.03 "));
    }
    EXPECT_EQ(session().handles().count(HandleKind::Palette), palettes);
    EXPECT_EQ(automation->session().component<GlobalHeap>().live_count(), blocks);
}

TEST_F(AboutTest, ASecondCommandBringsTheOpenWindowForward) {
    boot();
    command(IDM_ABOUT);
    command(IDM_ABOUT);
    EXPECT_EQ(windows_titled("Kestra 1.03 ").size(), 1u);
}

TEST_F(AboutTest, ThePictureIsPaintedAgainAfterAnotherWindowCoveredIt) {
    boot();
    command(IDM_ABOUT);
    auto about = window("Kestra 1.03 ");
    ASSERT_TRUE(about);
    POINT origin{10, 10};
    ClientToScreen(about->hwnd, &origin);
    auto& display = session().component<gdi::Display>();
    // Raw surface values are enough here, because the pixel is only compared with itself.
    uint32_t before = display.surface().get(origin.x, origin.y);
    // Notepad comes over the picture and goes back.
    auto notepad = window("Notepad - README.TXT");
    ASSERT_TRUE(notepad);
    SetWindowPos(notepad->hwnd, HWND_TOP, 100, 60, 0, 0, SWP_NOSIZE);
    settle();
    EXPECT_NE(display.surface().get(origin.x, origin.y), before);
    SetWindowPos(notepad->hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
    // SWP_NOZORDER matters: the 0 passed as the second argument equals HWND_TOP and would
    // otherwise raise Notepad again.
    SetWindowPos(notepad->hwnd, 0, 180, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    settle();
    EXPECT_EQ(display.surface().get(origin.x, origin.y), before);
}

} // namespace
} // namespace w16::testing

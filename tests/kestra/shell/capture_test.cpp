#include "../kestra_fixture.h"

namespace w16::testing {
namespace {

class CaptureTest : public KestraTest {
protected:
    std::vector<uint8_t> screen() {
        const gdi::Surface& surface = session().component<gdi::Display>().surface();
        return std::vector<uint8_t>(surface.data(), surface.data() + surface.size_bytes());
    }
    gdi::Surface& surface() { return session().component<gdi::Display>().surface(); }

    // The bounding box of the page's black pixels; the picture of a screen capture has some in
    // every part that is not white.
    static RECT ink_box(const spooler::PrintJob& job) {
        const gdi::Surface& page = job.pages.at(0).surface();
        RECT box{32767, 32767, -1, -1};
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.get(x, y) == 0) {
                    box.left = std::min<short>(box.left, static_cast<short>(x));
                    box.top = std::min<short>(box.top, static_cast<short>(y));
                    box.right = std::max<short>(box.right, static_cast<short>(x + 1));
                    box.bottom = std::max<short>(box.bottom, static_cast<short>(y + 1));
                }
        return box;
    }

    // The label's size in the display's system font, as the tracker measures it.
    SIZE label_size(const char* text) {
        HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        DWORD extent = GetTextExtent(dc, text, static_cast<short>(strlen(text)));
        DeleteDC(dc);
        return SIZE{static_cast<short>(LOWORD(extent)), static_cast<short>(HIWORD(extent))};
    }
};

// The drag from (300, 200) to (100, 50): a frame and the label "200x150" centred on it while the
// button is held, the screen as it was after the release, and the 200 x 150 picture printed at
// display size.
TEST_F(CaptureTest, ARectangleDraggedBackwardsIsNormalisedLabelledAndLeavesTheScreenClean) {
    boot();
    command(IDM_RECTPRINT);
    EXPECT_EQ(window(kKestraTitle)->state, user::WindowState::Hidden);
    EXPECT_EQ(user.cursor_name(), "KESTRA.EXE:INVCROSS");
    std::vector<uint8_t> before = screen();

    user.mouse_down(user::MouseButton::Left, {300, 200});
    for (int i = 1; i <= 4; ++i)
        user.mouse_move({static_cast<short>(300 - 50 * i),
                         static_cast<short>(200 - 37 * i - (i == 4 ? 2 : 0))});
    settle();
    ASSERT_TRUE(jobs().empty());

    // Every changed pixel is on the frame or inside the label's box.
    SIZE label = label_size("200x150");
    short lx = static_cast<short>((400 - label.cx) / 2),
          ly = static_cast<short>((250 - label.cy) / 2);
    const gdi::Surface& now = surface();
    int changed_in_label = 0, stray = 0;
    for (int y = 0; y < now.height(); ++y)
        for (int x = 0; x < now.width(); ++x) {
            size_t index = static_cast<size_t>(y) * now.stride() + x;
            if (now.data()[index] == before[index])
                continue;
            bool on_frame = ((y == 50 || y == 199) && x >= 100 && x < 300) ||
                            ((x == 100 || x == 299) && y >= 50 && y < 200);
            bool in_label = x >= lx && x < lx + label.cx && y >= ly && y < ly + label.cy;
            changed_in_label += in_label && !on_frame;
            stray += !in_label && !on_frame;
        }
    EXPECT_GT(changed_in_label, 20);
    EXPECT_EQ(stray, 0);

    user.mouse_up(user::MouseButton::Left, {100, 50});
    settle();
    EXPECT_EQ(screen(), before);
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_EQ(jobs()[0]->document, "Kestra Rectangle");
    EXPECT_EQ(spooler::to_string(jobs()[0]->state), std::string("printed"));
    // 200 x 150 display pixels at 96 dpi are 625 x 468 at the laser's 300 dpi.
    RECT ink = ink_box(*jobs()[0]);
    EXPECT_LE(ink.right, 625);
    EXPECT_LE(ink.bottom, 469);
    EXPECT_GE(ink.right, 600);
    EXPECT_GE(ink.bottom, 440);
}

// A rectangle smaller than its label: the label spills over the frame, and where the two overlap
// the pixels are inverted twice; every toggle still takes back exactly what it drew.
TEST_F(CaptureTest, ASmallRectangleWhoseLabelCoversItsFrameLeavesTheScreenClean) {
    boot();
    command(IDM_RECTPRINT);
    std::vector<uint8_t> before = screen();
    user.mouse_down(user::MouseButton::Left, {200, 200});
    user.mouse_move({212, 204});
    user.mouse_move({214, 206});
    settle();
    EXPECT_NE(screen(), before);
    user.mouse_up(user::MouseButton::Left, {214, 206});
    settle();
    EXPECT_EQ(screen(), before);
    ASSERT_EQ(jobs().size(), 1u);
}

// The screen is captured after the icon hid and the desktop repainted: the page shows the
// desktop where the icon was, not the icon's white body.
TEST_F(CaptureTest, ThePrintedScreenDoesNotShowTheIcon) {
    boot();
    auto icon = window(kKestraTitle);
    ASSERT_TRUE(icon);
    command(IDM_SCREENPRINT);
    advance(100);
    ASSERT_EQ(jobs().size(), 1u);
    const gdi::Surface& page = jobs()[0]->pages.at(0).surface();
    // The bird's body (icon pixels 8..23 across, 14..23 down) is seven eighths white; at display
    // size each screen pixel is 300/96 printer pixels.
    int white = 0, all = 0;
    for (int y = (icon->rect.top + 14) * 300 / 96; y < (icon->rect.top + 24) * 300 / 96; ++y)
        for (int x = (icon->rect.left + 8) * 300 / 96; x < (icon->rect.left + 24) * 300 / 96; ++x) {
            ++all;
            white += page.get(x, y) == 1;
        }
    EXPECT_LT(white, all * 7 / 10) << white << " of " << all;
}

TEST_F(CaptureTest, AClickWithoutADragPrintsNothingAndTheIconComesBack) {
    boot();
    command(IDM_RECTPRINT);
    user.click({200, 200});
    settle();
    EXPECT_TRUE(jobs().empty());
    EXPECT_FALSE(dialog());
    advance(2100);
    EXPECT_EQ(window(kKestraTitle)->state, user::WindowState::Minimized);
}

// Neither Escape nor the right button ends the drag; the right button moves the corner.
TEST_F(CaptureTest, OnlyTheLeftButtonsReleaseEndsTheSelection) {
    boot();
    command(IDM_ADJRECTPRINT);
    user.mouse_down(user::MouseButton::Left, {50, 60});
    user.mouse_move({150, 160});
    user.key_press(VK_ESCAPE);
    user.click({250, 260}, user::MouseButton::Right);
    settle();
    EXPECT_TRUE(jobs().empty());
    user.mouse_up(user::MouseButton::Left, {250, 260});
    settle();
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_EQ(jobs()[0]->document, "Kestra Rectangle");
    // Adjust Rectangle fits the 200 x 200 picture to the page: the full width of 2400.
    RECT ink = ink_box(*jobs()[0]);
    EXPECT_GE(ink.right, 2300);
    EXPECT_LE(ink.bottom, 2401);
}

TEST_F(CaptureTest, AdjustScreenFillsThePageUnderItsOwnJobName) {
    boot();
    command(IDM_ADJSCREEN);
    advance(100);
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_EQ(jobs()[0]->document, "Kestra (Fit) Screen");
    RECT ink = ink_box(*jobs()[0]);
    // 640 x 480 fitted to 2400 x 3150 is 2400 x 1800.
    EXPECT_GE(ink.right, 2350);
    EXPECT_LE(ink.bottom, 1800);
    EXPECT_GE(ink.bottom, 1750);
}

// Every capture to the printer, by its hotkey or its command: the wait cursor while the job goes
// through the port, the job's name, the picture's placement on the 2400 x 3150 page (fitted, or
// at display size: 96 to 300 dpi), the cursor and the icon back, nothing left behind.
TEST_F(CaptureTest, EachCaptureCommandPrintsUnderItsNameAndPlacement) {
    ASSERT_TRUE(session().component<spooler::Spooler>().set_port_time("LPT1:", 1000).ok());
    boot();
    struct Case {
        const char* what;
        char hotkey; // 0: the command is sent, with a drag from (100, 100) to (200, 150)
        WORD command;
        const char* document;
        short right, bottom; // the picture's extent: its ink lies inside and reaches near it
    } cases[] = {
        {"Adjust Screen", 'A', 0, "Kestra (Fit) Screen", 2400, 1800},
        {"Screen", 'S', 0, "Kestra Screen", 2000, 1500},
        {"Window", 'W', 0, "Kestra Window", 2400, 1581},
        {"Rectangle", 0, IDM_RECTPRINT, "Kestra Rectangle", 312, 156},
        {"Adjust Rectangle", 0, IDM_ADJRECTPRINT, "Kestra Rectangle", 2400, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t before = jobs().size();
        Leftovers left = leftovers();
        if (c.hotkey) {
            user.chord({VK_CONTROL, VK_SHIFT, static_cast<uint8_t>(c.hotkey)});
        } else {
            command(c.command);
            user.mouse_down(user::MouseButton::Left, {100, 100});
            user.mouse_move({200, 150});
            user.mouse_up(user::MouseButton::Left, {200, 150});
        }
        settle();
        ASSERT_EQ(jobs().size(), before + 1);
        EXPECT_EQ(spooler::to_string(jobs().back()->state), std::string("running"));
        EXPECT_EQ(user.cursor_name(), "wait");
        advance(1000);
        const spooler::PrintJob& job = *jobs().back();
        EXPECT_EQ(job.document, c.document);
        EXPECT_EQ(spooler::to_string(job.state), std::string("printed"));
        RECT ink = ink_box(job);
        EXPECT_LE(ink.right, c.right);
        EXPECT_LE(ink.bottom, c.bottom);
        EXPECT_GE(ink.right, c.right * 95 / 100);
        EXPECT_GE(ink.bottom, c.bottom * 95 / 100);
        EXPECT_EQ(user.cursor_name(), "arrow");
        EXPECT_EQ(window(kKestraTitle)->state, user::WindowState::Hidden);
        advance(2100);
        EXPECT_EQ(window(kKestraTitle)->state, user::WindowState::Minimized);
        EXPECT_EQ(leftovers(), left);
    }
}

// Window -> Printer from Kestra's own menu prints the window that becomes active when the icon
// hides: Notepad, with its frame.
TEST_F(CaptureTest, WindowFromKestrasOwnMenuPrintsTheWindowActiveAfterTheIconHides) {
    boot();
    open_kestra_menu();
    choose("Window -> Printer");
    advance(100);
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_EQ(jobs()[0]->document, "Kestra Window");
    // Notepad is 440 x 290: fitted to the page's width it is 2400 x 1581.
    RECT ink = ink_box(*jobs()[0]);
    EXPECT_GE(ink.right, 2350);
    EXPECT_LE(ink.bottom, 1582);
    EXPECT_GE(ink.bottom, 1500);
}

TEST_F(CaptureTest, ClientAreaShowsNoWaitCursor) {
    session().component<spooler::Spooler>().set_port_time("LPT1:", 1000).ok();
    boot();
    user.chord({VK_CONTROL, VK_SHIFT, 'C'});
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_EQ(jobs()[0]->document, "Kestra Client");
    EXPECT_EQ(user.cursor_name(), "arrow");
    advance(1100);
    EXPECT_EQ(spooler::to_string(jobs()[0]->state), std::string("printed"));
}

// A second capture within the two seconds restarts the restore timer.
TEST_F(CaptureTest, TwoCapturesWithinTwoSecondsBringTheIconBackTwoSecondsAfterTheSecond) {
    boot();
    command(IDM_SCREENPRINT);
    advance(1500);
    command(IDM_SCREENPRINT);
    ASSERT_EQ(jobs().size(), 2u);
    advance(1900);
    EXPECT_EQ(window(kKestraTitle)->state, user::WindowState::Hidden);
    advance(200);
    EXPECT_EQ(window(kKestraTitle)->state, user::WindowState::Minimized);
}

TEST_F(CaptureTest, APointerOffTheScreenGivesAnUnclippedRectangleThatTheCaptureClips) {
    boot();
    command(IDM_RECTPRINT);
    user.mouse_down(user::MouseButton::Left, {600, 400});
    user.mouse_move({700, 560});
    user.mouse_up(user::MouseButton::Left, {700, 560});
    settle();
    ASSERT_EQ(jobs().size(), 1u);
    // The screen's part is 40 x 80: at display size 125 x 250 printer pixels.
    RECT ink = ink_box(*jobs()[0]);
    EXPECT_LE(ink.right, 125);
    EXPECT_LE(ink.bottom, 250);
}

} // namespace
} // namespace w16::testing

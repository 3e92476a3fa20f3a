/*
 * Sends the printer setup command, odd device values and hotkey chords to a running Kestra and
 * checks the dialog or window title that results. Order matters: what must hold at start is
 * written to the profile before the boot, while changes made during a session are broadcast and
 * need a settle before anything is read. The hotkey test leaves the fixture's session unbooted and
 * makes one of its own for each mask.
 */
#include "../kestra_fixture.h"

#include "kernel/system_message.h"

namespace w16::testing {
namespace {

class PrinterTest : public KestraTest {};

TEST_F(PrinterTest, PrinterSetupOpensTheDriversOwnDialog) {
    boot();
    command(IDM_PRINTERSETUP);
    auto setup = dialog();
    ASSERT_TRUE(setup);
    EXPECT_NE(setup->caption, "Kestra");
    ASSERT_TRUE(user::automation::press_button(session(), "Cancel").ok());
    settle();
    EXPECT_FALSE(dialog());
}

// A driver whose file is missing: no system box, and Printer Setup's own
// message.
TEST_F(PrinterTest, AMissingDriverBringsNoSystemBoxAndSetupShowsItsMessage) {
    ASSERT_TRUE(
        automation
            ->write_profile_string("WIN.INI", "windows", "device", "Office Laser,NODRIVER,LPT1:")
            .ok());
    // Counted before the boot, so that a system box raised while Kestra starts with the missing
    // driver shows up as a difference.
    size_t system_boxes = system_messages(session()).size();
    boot();
    EXPECT_EQ(system_messages(session()).size(), system_boxes);
    EXPECT_FALSE(dialog());
    command(IDM_PRINTERSETUP);
    auto shown = dialog();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->caption, "Kestra");
    EXPECT_NE(std::find(shown->static_texts.begin(), shown->static_texts.end(),
                        "An error has occurred accessing printer setup"),
              shown->static_texts.end());
    EXPECT_EQ(shown->message_box_style & 0xF0, static_cast<UINT>(MB_ICONSTOP));
}

// Device values of any shape give a caption and never a crash: every copy is bounded.
TEST_F(PrinterTest, ProfileValuesOfAnyShapeAreReadSafely) {
    boot();
    std::string long_name(200, 'N');
    std::string name63(63, 'M');
    // The caption joins the first and third comma-separated fields: A,B,C,D,E,F gives "A C". A
    // name of 63 characters is already too long, and a value that lacks these fields gives No
    // Printer.
    struct Case {
        std::string device;
        std::string caption;
    } cases[] = {
        {long_name + ",OFFLASER,LPT1:", "No Printer"},
        {"Junk", "No Printer"},
        {"   ", "No Printer"},
        {name63 + ",OFFLASER,LPT1:", "No Printer"},
        {"A,B,C,D,E,F", "A C"},
        {",,,", "No Printer"},
    };
    for (const Case& c : cases) {
        start_inline_task(session(), "OTHER", [&](uint16_t) {
            WriteProfileString("windows", "device", c.device.c_str());
            PostMessage(HWND_BROADCAST, WM_WININICHANGE, 0, (LPARAM) "windows");
            PostMessage(HWND_BROADCAST, WM_DEVMODECHANGE, 0, 0);
            return 0;
        });
        // The broadcasts are only posted, so the title can still be the old one until Kestra's
        // task has run.
        settle();
        HWND kestra = kestra_window();
        ASSERT_NE(kestra, 0) << c.device;
        char title[128] = {};
        GetWindowText(kestra, title, sizeof title);
        EXPECT_EQ(std::string(title), c.caption) << c.device;
    }
}

// A hotkey mask outside 0 to 7 never equals the keys held, and text gives the default mask.
TEST_F(PrinterTest, TheHotkeyMaskFromTheConfigurationFile) {
    // Row 9 presses the default chord, Ctrl+Shift+H, to show that an out-of-range mask is not
    // replaced by the default, as text is.
    struct Case {
        const char* mask;
        std::vector<uint8_t> keys;
        bool shows_list;
    } cases[] = {
        {"9", {VK_CONTROL, VK_SHIFT, 'H'}, false},
        {"text", {VK_CONTROL, VK_SHIFT, 'H'}, true},
        {"5", {VK_MENU, VK_SHIFT, 'H'}, true},
        {"0", {'H'}, true},
    };
    for (const Case& c : cases) {
        // Each mask is read once, at start: a session of its own for each.
        std::unique_ptr<Automation> own = session::open_default_session();
        // Bound to this session; the fixture's own user would send the keys to the other one.
        user::SessionUser keys(own->session());
        ASSERT_TRUE(own->write_profile_string("C:\\WINDOWS\\KESTRA\\QUILLMAR.INI", "Kestra",
                                              "Hotkey", c.mask)
                        .ok());
        ASSERT_EQ(session::boot_session(*own), "");
        ASSERT_TRUE(own->run_until_idle().idle);
        keys.chord(c.keys);
        ASSERT_TRUE(own->run_until_idle().idle);
        EXPECT_EQ(user::automation::topmost_dialog(own->session()).has_value(), c.shows_list)
            << "Hotkey=" << c.mask;
    }
}

} // namespace
} // namespace w16::testing

#include "../kestra_fixture.h"

#include "kernel/program_start.h"

namespace w16::testing {
namespace {

class ChoiceTest : public KestraTest {
protected:
    // Another program changes the printers and tells every window, as the Control Panel does.
    void set_printers(const std::string& device, const std::string& key = "",
                      const std::string& entry = "") {
        start_inline_task(session(), "SETUP", [&](uint16_t) {
            if (!key.empty())
                WriteProfileString("devices", key.c_str(), entry.c_str());
            WriteProfileString("windows", "device", device.c_str());
            PostMessage(HWND_BROADCAST, WM_WININICHANGE, 0, (LPARAM) "windows");
            return 0;
        });
        settle();
    }
    std::string device() { return automation->profile_string("WIN.INI", "windows", "device"); }
    std::string title() {
        char text[128] = {};
        GetWindowText(kestra_window(), text, sizeof text);
        return text;
    }
    // Opens "Printer Control Stuff" from the icon and gives the reroute item's text.
    std::string open_printer_control() {
        auto icon = window(title());
        if (!icon)
            return "<no icon>";
        advance(600);
        user.click(user::Point{static_cast<short>((icon->rect.left + icon->rect.right) / 2),
                               static_cast<short>((icon->rect.top + icon->rect.bottom) / 2)});
        settle();
        if (!user::automation::choose_menu_item(session(), "Printer Control Stuff").ok())
            return "<no menu>";
        settle();
        for (const auto& item : innermost_menu())
            if (item.text.rfind("Reroute", 0) == 0)
                return item.text;
        return "<no item>";
    }
};

// The reroute item offers FILE: while the printer prints to a port and its first installed port
// while it prints to FILE: (or its name holds "FILE:"); choosing it twice comes back.
TEST_F(ChoiceTest, RerouteSwitchesBetweenFileAndTheInstalledPort) {
    boot();
    struct Case {
        std::string device, key, entry;
        std::string first_offer, first_device, second_offer, second_device;
    } cases[] = {
        {"Office Laser,OFFLASER,LPT2:", "", "",
         "FILE:", "Office Laser,OFFLASER,FILE:", "LPT1:", "Office Laser,OFFLASER,LPT1:"},
        // Installed first on FILE:: both ways lead there.
        {"Filer,OFFLASER,LPT1:", "Filer",
         "OFFLASER,FILE:,LPT1:", "FILE:", "Filer,OFFLASER,FILE:", "FILE:", "Filer,OFFLASER,FILE:"},
        // A name holding FILE: always counts as rerouted.
        {"Saver FILE:,OFFLASER,LPT2:", "Saver FILE:", "OFFLASER,LPT1:", "LPT1:",
         "Saver FILE:,OFFLASER,LPT1:", "LPT1:", "Saver FILE:,OFFLASER,LPT1:"},
        // A name holding " on " keeps it whole: the port follows the last one.
        {"Copy on Demand,OFFLASER,LPT1:", "Copy on Demand", "OFFLASER,LPT1:", "FILE:",
         "Copy on Demand,OFFLASER,FILE:", "LPT1:", "Copy on Demand,OFFLASER,LPT1:"},
    };
    for (const Case& c : cases) {
        set_printers(c.device, c.key, c.entry);
        EXPECT_EQ(open_printer_control(), "Reroute Printer Output to " + c.first_offer);
        choose("Reroute Printer Output to " + c.first_offer);
        EXPECT_EQ(device(), c.first_device);
        EXPECT_EQ(open_printer_control(), "Reroute Printer Output to " + c.second_offer);
        choose("Reroute Printer Output to " + c.second_offer);
        EXPECT_EQ(device(), c.second_device);
        EXPECT_FALSE(dialog()) << c.device;
    }
}

// A printer on FILE: without an installed port has nowhere to go back to and stays on FILE:.
TEST_F(ChoiceTest, RerouteWithoutAnInstalledPortLeavesTheDefaultPrinter) {
    boot();
    set_printers("Ghost,OFFLASER,FILE:");
    EXPECT_EQ(title(), "Ghost FILE:");
    EXPECT_EQ(open_printer_control(), "Reroute Printer Output to ");
    command(IDM_REROUTE);
    EXPECT_EQ(device(), "Ghost,OFFLASER,FILE:");
    EXPECT_EQ(title(), "Ghost FILE:");
}

TEST_F(ChoiceTest, RerouteWithoutADefaultPrinterShowsTheGate) {
    boot();
    set_printers("");
    command(IDM_REROUTE);
    auto shown = dialog();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->caption, "Kestra");
    EXPECT_EQ(shown->static_texts,
              std::vector<std::string>{"This option requires a default printer."});
    EXPECT_EQ(device(), "");
}

// An entry is read from the menu with room for 63 characters: a cut port reaches the profile
// cut, while an entry cut before its port leaves the default printer and the caption alone.
TEST_F(ChoiceTest, ALongEntryIsCutWhenItIsRead) {
    boot();
    std::string name55(55, 'N');
    std::string name60(60, 'M');
    set_printers("Office Laser,OFFLASER,LPT1:", name55, "OFFLASER,LPT1:");
    set_printers("Office Laser,OFFLASER,LPT1:", name60, "OFFLASER,LPT1:");
    open_kestra_menu();
    choose("Printer Control Stuff");
    choose("Change Default Printer...");
    auto items = innermost_menu();
    auto position = [&](const std::string& text) {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].text == text)
                return static_cast<int>(i);
        return -1;
    };
    int at55 = position(name55 + " on LPT1:");
    int at60 = position(name60 + " on LPT1:");
    ASSERT_GE(at55, 0);
    ASSERT_GE(at60, 0);
    user.key_press(VK_ESCAPE);
    user.key_press(VK_ESCAPE);
    user.key_press(VK_ESCAPE);
    settle();

    command(static_cast<WORD>(1120 + at60));
    EXPECT_EQ(device(), "Office Laser,OFFLASER,LPT1:");
    EXPECT_EQ(title(), "Office Laser LPT1:");
    command(static_cast<WORD>(1120 + at55));
    EXPECT_EQ(device(), name55 + ",OFFLASER,LPT1");
}

// Identifying the fax driver writes the configuration file only.
TEST_F(ChoiceTest, IdentifyingTheFaxDriverTouchesNothingElse) {
    boot();
    open_kestra_menu();
    choose("Printer Control Stuff");
    choose("Identify Fax Driver...");
    auto items = innermost_menu();
    ASSERT_FALSE(items.empty());
    for (const auto& item : items)
        EXPECT_FALSE(item.grayed) << item.text;
    ASSERT_TRUE(user::automation::choose_menu_item(session(), "Office Laser on LPT2:").ok());
    settle();
    EXPECT_EQ(automation->profile_string("C:\\WINDOWS\\KESTRA\\QUILLMAR.INI", "Kestra", "fax"),
              "Office Laser on LPT2:");
    EXPECT_EQ(device(), "Office Laser,OFFLASER,LPT1:");
    EXPECT_EQ(title(), "Office Laser LPT1:");
    EXPECT_FALSE(dialog());
}

} // namespace
} // namespace w16::testing

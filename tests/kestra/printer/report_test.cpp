#include "../kestra_fixture.h"

#include "kernel/program_start.h"

namespace w16::testing {
namespace {

class ReportTest : public KestraTest {
protected:
    void set(const std::string& section, const std::string& key, const std::string& value) {
        ASSERT_TRUE(automation->write_profile_string("WIN.INI", section, key, value).ok());
    }
    // The report shown by Printer Information, closed again; empty when no report came.
    std::string report() {
        command(IDM_PRINTERINFO);
        auto shown = dialog();
        if (!shown || shown->static_texts.size() != 1)
            return "";
        EXPECT_EQ(shown->caption, "Kestra");
        EXPECT_EQ(shown->message_box_style, static_cast<UINT>(MB_OK));
        std::string text = shown->static_texts[0];
        EXPECT_TRUE(user::automation::press_button(session(), "OK").ok());
        settle();
        return text;
    }
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            out.push_back(text.substr(start, end - start));
        return out;
    }
};

TEST_F(ReportTest, TheDefaultPrintersSettingsInOneMessageBox) {
    boot();
    size_t objects = gdi_objects();
    size_t blocks = session().component<GlobalHeap>().live_count();
    EXPECT_EQ(report(), "Office Laser     LPT1:\n"
                        "\n"
                        "Orientation:           Portrait\n"
                        "Paper Size:           Letter 8 1/2 x 11 in\n"
                        "Paper Length:       2794\n"
                        "Paper Width:         2159\n"
                        "Paper Scale:         100\n"
                        "Copies:                 1\n"
                        "Bin:                       Upper\n"
                        "Print Quality:         High\n"
                        "Color:                    Monochrome\n"
                        "Duplex:                 Simplex\n"
                        "YResolution:        300\n"
                        "True Type Option: Substitute device fonts\n"
                        "____________________________________\n");
    EXPECT_FALSE(dialog());
    EXPECT_EQ(gdi_objects(), objects);
    EXPECT_EQ(session().component<GlobalHeap>().live_count(), blocks);
}

// Each printer's own settings, as its driver keeps them, read through the value texts.
TEST_F(ReportTest, EachSettingIsNamedByItsValue) {
    boot();
    set("devices", "ColorJet", "COLORJET,LPT2:");
    set("Office Laser,LPT2:", "Orientation", "2");
    set("Office Laser,LPT2:", "PaperSize", "9");
    set("Office Laser,LPT2:", "DefaultSource", "7");
    set("Office Laser,LPT2:", "PrintQuality", "-3");
    set("Office Laser,LPT2:", "Duplex", "3");
    set("Office Laser,LPT2:", "Copies", "12");
    set("Dot Matrix,LPT3:", "PrintQuality", "-1");
    set("Fax Modem,COM2:", "PrintQuality", "-2");
    struct Case {
        std::string device;
        std::vector<std::string> expected; // lines 0 and 2 to 13
    } cases[] = {
        {"Office Laser,OFFLASER,LPT2:",
         {"Office Laser     LPT2:", "Orientation:           Landscape",
          "Paper Size:           A4 210 x 297 mm", "Paper Length:       2970",
          "Paper Width:         2100", "Paper Scale:         100", "Copies:                 12",
          "Bin:                       Auto", "Print Quality:         Medium",
          "Color:                    Monochrome", "Duplex:                 Horizontal",
          "YResolution:        150", "True Type Option: Substitute device fonts"}},
        {"Dot Matrix,DOTMATRX,LPT3:",
         {"Dot Matrix     LPT3:", "Orientation:           Portrait",
          "Paper Size:           Letter 8 1/2 x 11 in", "Paper Length:       2794",
          "Paper Width:         2159", "Paper Scale:         100", "Copies:                 1",
          "Bin:                       Tractor", "Print Quality:         Draft",
          "Color:                    Monochrome", "Duplex:                 Simplex",
          "YResolution:        72", "True Type Option: Substitute device fonts"}},
        {"Fax Modem,FAXMODEM,COM2:",
         {"Fax Modem     COM2:", "Orientation:           Portrait",
          "Paper Size:           Letter 8 1/2 x 11 in", "Paper Length:       2794",
          "Paper Width:         2159", "Paper Scale:         100", "Copies:                 1",
          "Bin:                       Auto", "Print Quality:         Low",
          "Color:                    Monochrome", "Duplex:                 Simplex",
          "YResolution:        98", "True Type Option: Substitute device fonts"}},
        {"ColorJet,COLORJET,LPT2:",
         {"ColorJet     LPT2:", "Orientation:           Portrait",
          "Paper Size:           Letter 8 1/2 x 11 in", "Paper Length:       2794",
          "Paper Width:         2159", "Paper Scale:         100", "Copies:                 1",
          "Bin:                       Auto", "Print Quality:         High",
          "Color:                    Color", "Duplex:                 Simplex",
          "YResolution:        300", "True Type Option: Substitute device fonts"}},
    };
    for (const Case& c : cases) {
        set("windows", "device", c.device);
        std::vector<std::string> seen = lines(report());
        ASSERT_EQ(seen.size(), 15u) << c.device;
        EXPECT_EQ(seen[1], "") << c.device;
        seen.erase(seen.begin() + 1);
        seen.pop_back();
        EXPECT_EQ(seen, c.expected) << c.device;
    }
}

TEST_F(ReportTest, WithoutAPrinterOrADriverTheReportIsNotShown) {
    boot();
    struct Case {
        const char* device;
        const char* message;
    } cases[] = {
        {"", "This option requires a default printer."},
        {"Office Laser,NODRIVER,LPT1:", "An error has occurred accessing printer info"},
    };
    for (const Case& c : cases) {
        set("windows", "device", c.device);
        size_t objects = gdi_objects();
        size_t blocks = session().component<GlobalHeap>().live_count();
        command(IDM_PRINTERINFO);
        auto shown = dialog();
        ASSERT_TRUE(shown) << c.device;
        EXPECT_EQ(shown->caption, "Kestra");
        EXPECT_EQ(shown->static_texts, std::vector<std::string>{c.message});
        EXPECT_EQ(shown->message_box_style & 0xF0, static_cast<UINT>(MB_ICONSTOP));
        ASSERT_TRUE(user::automation::press_button(session(), "OK").ok());
        settle();
        EXPECT_EQ(gdi_objects(), objects) << c.device;
        EXPECT_EQ(session().component<GlobalHeap>().live_count(), blocks) << c.device;
    }
}

} // namespace
} // namespace w16::testing

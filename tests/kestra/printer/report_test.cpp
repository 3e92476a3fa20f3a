/*
 * Checks how the Printer Information command words a printer's settings, against what was stored
 * in WIN.INI. A test writes the device and its settings, then calls report(), which sends the
 * command, takes the text from the message box and closes it so that the next command starts
 * without a box in its way. lines() cuts that text into 15 pieces: printer and port, a blank line,
 * twelve settings and a closing rule. The tables rely on that order. Two tests also count GDI
 * objects and global blocks around the command, so whatever it allocates has to be released.
 */
#include "../kestra_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "kernel/program_start.h"

namespace w16::testing {
namespace {

class ReportTest : public KestraTest {
protected:
    // A failed ASSERT in a helper returns from the helper alone: the test is marked as failed, but
    // its remaining lines still run.
    void set(const std::string& section, const std::string& key, const std::string& value) {
        ASSERT_TRUE(automation->write_profile_string("WIN.INI", section, key, value).ok());
    }
    // The report shown by Printer Information, closed again; empty when no report came.
    std::string report() {
        command(IDM_PRINTERINFO);
        auto shown = dialog();
        // A dialog with more or fewer than one text counts as no report and is left open. The
        // empty result then fails the caller's comparison or its check for 15 lines.
        if (!shown || shown->static_texts.size() != 1)
            return "";
        EXPECT_EQ(shown->caption, "Kestra");
        // The whole style is compared, and MB_OK is zero, so an icon of any kind fails here. That
        // tells a report from an error box, which carries MB_ICONSTOP.
        EXPECT_EQ(shown->message_box_style, static_cast<UINT>(MB_OK));
        std::string text = shown->static_texts[0];
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
        EXPECT_TRUE(user::automation::press_button(session(), "OK").ok());
        settle();
        return text;
    }
    // Splits at each newline and drops what follows the last one, so a text must end in a newline
    // to keep its final line. "a\n\nb\n" gives "a", "" and "b": the blank line survives, and no
    // empty piece is added at the end. An empty text gives no lines.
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
    // Both counts are taken once the session has settled, so that objects created during the boot
    // are part of the baseline.
    size_t objects = gdi_objects();
    size_t blocks = session().component<GlobalHeap>().live_count();
    // Compared as one string, so the run of spaces after each label counts too. Lengths are in
    // tenths of a millimetre: 2794 is 279.4 mm, the 11 inches of Letter paper, and 2159 is its 8
    // 1/2 inches.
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
    // Compared only after report() has closed the box, so that nothing belonging to the box itself
    // is taken for a leftover.
    EXPECT_EQ(gdi_objects(), objects);
    EXPECT_EQ(session().component<GlobalHeap>().live_count(), blocks);
}

// Each printer's own settings, as its driver keeps them, read through the value texts.
TEST_F(ReportTest, EachSettingIsNamedByItsValue) {
    // A printer's settings stand in a section named by printer and port, so those for Office Laser
    // on LPT2: are kept apart from the ones for LPT1:. ColorJet is given only its devices entry
    // and no settings, so its row shows the driver's defaults.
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
    // Some expected lines follow from a setting that was not written itself. PaperSize 9 also
    // turns the length and width into 2970 and 2100, and PrintQuality -3 brings a YResolution of
    // 150 where the High default has 300.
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
    // The device changes without a broadcast from this loop, so each row relies on the command
    // reading the profile afresh.
    for (const Case& c : cases) {
        set("windows", "device", c.device);
        std::vector<std::string> seen = lines(report());
        // Has to stop the test: an empty report gives no lines, and the index and the erase below
        // would then reach outside the vector.
        ASSERT_EQ(seen.size(), 15u) << c.device;
        EXPECT_EQ(seen[1], "") << c.device;
        seen.erase(seen.begin() + 1);
        seen.pop_back();
        EXPECT_EQ(seen, c.expected) << c.device;
    }
}

// Every value of every setting, as a driver may store it, named on its line: the values that have
// a name get it, every other one (a driver's own paper 256, a quality of 300 dots per inch, bins
// 12 and 13) is "Unknown".
TEST_F(ReportTest, EveryStoredValueGetsItsNameOrUnknown) {
    // The test driver is found through this environment variable. The check must come first, since
    // a path cannot be built from a null pointer.
    const char* folder = std::getenv("W16_MODULE_DIR");
    ASSERT_NE(folder, nullptr);
    // This form of copy_file throws when the source is missing or the target already exists, which
    // ends the test as a failure. The driver has to be in place before the boot, because Kestra
    // starts with it as the default printer.
    std::filesystem::copy_file(std::filesystem::path(folder) / "FIXDRV.DRV",
                               drive_c() / "WINDOWS" / "SYSTEM" / "FIXDRV.DRV");
    set("devices", "Raw Printer", "FIXDRV,LPT1:");
    set("windows", "device", "Raw Printer,FIXDRV,LPT1:");
    boot();
    // One row for each setting, with the values to store and the text due after the label. In
    // "Envelope #12" the space after \xBE is needed: a hex escape takes in every hex digit that
    // follows it.
    struct Field {
        const char* key;
        int line; // of the report, counted from 0
        const char* label;
        std::vector<std::pair<short, std::string>> values;
    } fields[] = {
        {"Orientation",
         2,
         "Orientation:           ",
         {{1, "Portrait"}, {2, "Landscape"}, {0, "Unknown"}, {3, "Unknown"}}},
        {"PaperSize",
         3,
         "Paper Size:           ",
         {{1, "Letter 8 1/2 x 11 in"},
          {2, "Letter Small 8 1/2 x 11 in"},
          {3, "Tabloid 11 x 17 in"},
          {4, "Ledger 17 x 11 in"},
          {5, "Legal 8 1/2 x 14 in"},
          {6, "Statement 5 1/2 x 8 1/2 in"},
          {7, "Executive 7 1/4 x 10 1/2 in"},
          {8, "A3 297 x 420 mm"},
          {9, "A4 210 x 297 mm"},
          {10, "A4 Small 210 x 297 mm"},
          {11, "A5 148 x 210 mm"},
          {12, "B4 250 x 354"},
          {13, "B5 182 x 257 mm"},
          {14, "Folio 8 1/2 x 13 in"},
          {15, "Quarto 215 x 275 mm"},
          {16, "10x14 in"},
          {17, "11x17 in"},
          {18, "Note 8 1/2 x 11 in"},
          {19, "Envelope #9 3 7/8 x 8 7/8"},
          {20, "Envelope #10 4 1/8 x 9 1/2"},
          {21, "Envelope #11 4 1/2 x 10 3/8"},
          {22, "Envelope #12 4 \xBE x 11"},
          {23, "Envelope #14 5 x 11 1/2"},
          {24, "C size sheet"},
          {25, "D size sheet"},
          {26, "E size sheet"},
          {27, "Envelope DL 110 x 220mm"},
          {28, "Envelope C5 162 x 229 mm"},
          {29, "Envelope C3  324 x 458 mm"},
          {30, "Envelope C4  229 x 324 mm"},
          {31, "Envelope C6  114 x 162 mm"},
          {32, "Envelope C65 114 x 229 mm"},
          {33, "Envelope B4  250 x 353 mm"},
          {34, "Envelope B5  176 x 250 mm"},
          {35, "Envelope B6  176 x 125 mm"},
          {36, "Envelope 110 x 230 mm"},
          {37, "Envelope Monarch 3.875 x 7.5 in"},
          {38, "6 3/4 Envelope 3 5/8 x 6 1/2 in"},
          {39, "US Std Fanfold 14 7/8 x 11 in"},
          {40, "German Std Fanfold 8 1/2 x 12 in"},
          {41, "German Legal Fanfold 8 1/2 x 13 in"},
          {0, "Unknown"},
          {42, "Unknown"},
          {256, "Unknown"}}},
        {"PaperLength", 4, "Paper Length:       ", {{-1, "-1"}, {32767, "32767"}}},
        {"PaperWidth", 5, "Paper Width:         ", {{0, "0"}, {2159, "2159"}}},
        {"Scale", 6, "Paper Scale:         ", {{50, "50"}}},
        {"Copies", 7, "Copies:                 ", {{99, "99"}}},
        {"DefaultSource",
         8,
         "Bin:                       ",
         {{1, "Upper"},
          {2, "Lower"},
          {3, "Middle"},
          {4, "Manual"},
          {5, "Envelope"},
          {6, "Envelope Manual"},
          {7, "Auto"},
          {8, "Tractor"},
          {9, "Small Format"},
          {10, "Large Format"},
          {11, "Large Capacity"},
          {12, "Unknown"},
          {13, "Unknown"},
          {14, "Cassette"},
          {15, "Unknown"},
          {0, "Unknown"}}},
        {"PrintQuality",
         9,
         "Print Quality:         ",
         {{-1, "Draft"},
          {-2, "Low"},
          {-3, "Medium"},
          {-4, "High"},
          {-5, "Unknown"},
          {300, "Unknown"}}},
        {"Color",
         10,
         "Color:                    ",
         {{1, "Monochrome"}, {2, "Color"}, {3, "Unknown"}}},
        {"Duplex",
         11,
         "Duplex:                 ",
         {{1, "Simplex"}, {2, "Vertical"}, {3, "Horizontal"}, {0, "Unknown"}, {4, "Unknown"}}},
        {"YResolution", 12, "YResolution:        ", {{600, "600"}}},
        {"TTOption",
         13,
         "True Type Option: ",
         {{1, "Bitmap - Print as Graphics"},
          {2, "Download - Print as soft fonts"},
          {3, "Substitute device fonts"},
          {4, "Unknown"}}},
    };
    // All values go into the one FixDrv section, and a key keeps its last value when the next
    // field begins. This does no harm, because only the line of the field under test is compared,
    // besides the heading.
    for (const Field& f : fields)
        for (const auto& [value, text] : f.values) {
            set("FixDrv", f.key, std::to_string(value));
            std::vector<std::string> seen = lines(report());
            ASSERT_EQ(seen.size(), 15u) << f.key << " " << value;
            EXPECT_EQ(seen[0], "Raw Printer     LPT1:");
            EXPECT_EQ(seen[f.line], f.label + text) << f.key << " " << value;
        }
}

// The two rows fail at different points: an empty device names no printer at all, while the second
// names a printer whose driver cannot be loaded. Each has its own message.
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
        // Taken anew for each row, after the device is set and before the command, so that one
        // row's leftovers are not blamed on the next.
        size_t objects = gdi_objects();
        size_t blocks = session().component<GlobalHeap>().live_count();
        command(IDM_PRINTERINFO);
        auto shown = dialog();
        ASSERT_TRUE(shown) << c.device;
        EXPECT_EQ(shown->caption, "Kestra");
        EXPECT_EQ(shown->static_texts, std::vector<std::string>{c.message});
        EXPECT_EQ(shown->message_box_style & 0xF0, static_cast<UINT>(MB_ICONSTOP));
        // The box must be closed before the counts are compared, and before the next row, whose
        // dialog() call would otherwise find this one.
        ASSERT_TRUE(user::automation::press_button(session(), "OK").ok());
        settle();
        EXPECT_EQ(gdi_objects(), objects) << c.device;
        EXPECT_EQ(session().component<GlobalHeap>().live_count(), blocks) << c.device;
    }
}

} // namespace
} // namespace w16::testing

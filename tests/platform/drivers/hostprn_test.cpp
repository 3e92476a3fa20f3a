// The host printer driver on a port connected to a queue of the test's own CUPS scheduler: what
// its DeviceCapabilities, ExtDeviceMode, page and Printer Setup dialog offer is what the queue
// says it prints (A4, Letter and a 4 x 6 in card; 300 and 150 dpi; colour; two sides), and
// Kestra's Printer Information reports it. A destination that cannot be asked is a plain
// printer.
#include <cstring>

#include "kernel/session_settings.h"
#include "kestra/kestra_fixture.h"
#include "platform/spooler/cups_test_service.h"
#include "drivers/printer_setup_ids.h"
#include "w16/api_hostprint.h"

namespace w16::testing {
namespace {

namespace ui = user::automation;

class HostPrinterTest : public KestraTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_service.ok()) << m_service.failure();
        SessionSettings& settings = session().component<SessionSettings>();
        ASSERT_TRUE(settings.set("cups", "Server", m_service.server()).ok());
        ASSERT_TRUE(settings.set("connections", "LPT2:", "cups:Office").ok());
        profile("devices", "Office", "HOSTPRN,LPT2:");
        profile("PrinterPorts", "Office", "HOSTPRN,LPT2:,15,45");
        profile("windows", "device", "Office,HOSTPRN,LPT2:");
    }
    void profile(const char* section, const char* key, const std::string& value) {
        ASSERT_TRUE(automation->write_profile_string("WIN.INI", section, key, value).ok());
    }

    // The driver's entries, called as a program calls them.
    struct Driver {
        Driver() {
            module = LoadLibrary("C:\\WINDOWS\\SYSTEM\\HOSTPRN.DRV");
            if (module > 31) {
                mode = reinterpret_cast<LPFNDEVMODE>(GetProcAddress(module, "ExtDeviceMode"));
                caps = reinterpret_cast<DWORD (*)(LPSTR, LPSTR, WORD, LPSTR, LPDEVMODE)>(
                    GetProcAddress(module, "DeviceCapabilities"));
            }
        }
        ~Driver() {
            if (module > 31)
                FreeLibrary(module);
        }
        DWORD capability(const char* device, const char* port, WORD index, void* out) {
            std::string d = device, p = port;
            return caps(d.data(), p.data(), index, static_cast<LPSTR>(out), nullptr);
        }
        DEVMODE settings(const char* device, const char* port) {
            DEVMODE dm{};
            std::string d = device, p = port;
            EXPECT_EQ(mode(0, module, &dm, d.data(), p.data(), nullptr, nullptr, DM_COPY), IDOK);
            return dm;
        }
        HINSTANCE module = 0;
        LPFNDEVMODE mode = nullptr;
        DWORD (*caps)(LPSTR, LPSTR, WORD, LPSTR, LPDEVMODE) = nullptr;
    };

    std::vector<std::string> paper_names(Driver& driver, const char* device, const char* port) {
        char names[HP_MAXPAPERS][64] = {};
        DWORD count = driver.capability(device, port, DC_PAPERNAMES, names);
        return {&names[0], &names[0] + std::min<DWORD>(count, HP_MAXPAPERS)};
    }

    CupsTestService m_service{{{"Office"}}};
};

TEST_F(HostPrinterTest, OffersWhatTheQueueSaysItPrints) {
    Driver driver;
    ASSERT_TRUE(driver.mode && driver.caps);
    WORD papers[HP_MAXPAPERS] = {};
    ASSERT_EQ(driver.capability("Office", "LPT2:", DC_PAPERS, papers), 3u);
    EXPECT_EQ(std::vector<WORD>(papers, papers + 3),
              (std::vector<WORD>{DMPAPER_A4, DMPAPER_LETTER, DMPAPER_USER}));
    EXPECT_EQ(paper_names(driver, "Office", "LPT2:"),
              (std::vector<std::string>{"A4 210 x 297 mm", "Letter 8 1/2 x 11 in",
                                        "Index 4x6 4 x 6 in"}));
    POINT sizes[HP_MAXPAPERS] = {};
    driver.capability("Office", "LPT2:", DC_PAPERSIZE, sizes);
    EXPECT_EQ(sizes[2].x, 1016);
    EXPECT_EQ(sizes[2].y, 1524);
    LONG resolutions[2 * HP_MAXRESOLUTIONS] = {};
    ASSERT_EQ(driver.capability("Office", "LPT2:", DC_ENUMRESOLUTIONS, resolutions), 2u);
    EXPECT_EQ(std::vector<LONG>(resolutions, resolutions + 4),
              (std::vector<LONG>{300, 300, 150, 150}));
    EXPECT_EQ(driver.capability("Office", "LPT2:", DC_DUPLEX, nullptr), 1u);
    EXPECT_GT(driver.capability("Office", "LPT2:", DC_COPIES, nullptr), 99u);
    DWORD fields = driver.capability("Office", "LPT2:", DC_FIELDS, nullptr);
    EXPECT_TRUE(fields & DM_COLOR);
    EXPECT_TRUE(fields & DM_DUPLEX);

    // A new device starts where the queue does: A4, in colour, at its default resolution.
    DEVMODE dm = driver.settings("Office", "LPT2:");
    EXPECT_EQ(dm.dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(dm.dmPaperWidth, 2100);
    EXPECT_EQ(dm.dmPaperLength, 2970);
    EXPECT_EQ(dm.dmPrintQuality, DMRES_HIGH);
    EXPECT_EQ(dm.dmYResolution, 300);
    EXPECT_EQ(dm.dmColor, DMCOLOR_COLOR);
    EXPECT_EQ(dm.dmDuplex, DMDUP_SIMPLEX);
    EXPECT_EQ(dm.dmOrientation, DMORIENT_PORTRAIT);

    // The page is the sheet less the margins the queue gives for it (A4: 6.4 mm at the sides,
    // 12.7 mm at the top and the bottom), at 300 dpi, in colour.
    HDC dc = CreateDC("HOSTPRN", "Office", "LPT2:", nullptr);
    ASSERT_NE(dc, 0);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2329);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 3207);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 24);
    POINT sheet{};
    EXPECT_GT(Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &sheet), 0);
    EXPECT_EQ(sheet.x, 2480);
    EXPECT_EQ(sheet.y, 3508);
    DeleteDC(dc);

    // The card, chosen, is the queue's whole sheet: it has no margins.
    dm.dmPaperSize = DMPAPER_USER;
    dm.dmFields = DM_PAPERSIZE;
    dc = CreateDC("HOSTPRN", "Office", "LPT2:", &dm);
    ASSERT_NE(dc, 0);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1200);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 1800);
    DeleteDC(dc);
}

TEST_F(HostPrinterTest, ADestinationThatCannotBeAskedIsAPlainPrinter) {
    SessionSettings& settings = session().component<SessionSettings>();
    ASSERT_TRUE(settings.set("connections", "LPT3:", "cups:Nobody").ok());
    Driver driver;
    EXPECT_EQ(paper_names(driver, "Unknown", "LPT3:"),
              (std::vector<std::string>{"Letter 8 1/2 x 11 in", "A4 210 x 297 mm",
                                        "Legal 8 1/2 x 14 in"}));
    EXPECT_EQ(driver.capability("Unknown", "LPT3:", DC_DUPLEX, nullptr), 0u);
    EXPECT_EQ(driver.settings("Unknown", "LPT3:").dmColor, DMCOLOR_MONOCHROME);

    HOSTPRINTER printer{};
    EXPECT_FALSE(GetHostPrinter("Unknown", "LPT3:", &printer));
    EXPECT_FALSE(printer.bKnown);
    EXPECT_STREQ(printer.szConnection, "cups:Nobody");
    // The same with the server itself gone; a queue asked a moment ago is not asked again.
    ASSERT_TRUE(GetHostPrinter("Office", "LPT2:", &printer));
    m_service.stop();
    EXPECT_FALSE(GetHostPrinter("Other", "LPT1:", &printer));
    EXPECT_STREQ(printer.szConnection, "cups:Other");
    EXPECT_TRUE(GetHostPrinter("Office", "LPT2:", &printer));
    EXPECT_EQ(printer.wPapers, 3);
}

// The setup dialog, opened by a program's task, waits for the queue's answer without holding
// the session, then offers the queue's papers; the card chosen is kept as the driver's own
// paper, which Kestra's Printer Information names "Unknown" with the card's size.
TEST_F(HostPrinterTest, PrinterSetupAndPrinterInformationShowTheQueuesPapers) {
    short answer = 0;
    start_inline_task(session(), "SETUP", [&](uint16_t) {
        HINSTANCE driver = LoadLibrary("C:\\WINDOWS\\SYSTEM\\HOSTPRN.DRV");
        auto mode = reinterpret_cast<LPFNDEVMODE>(GetProcAddress(driver, "ExtDeviceMode"));
        DEVMODE dm;
        char device[] = "Office", port[] = "LPT2:";
        answer = mode(0, driver, &dm, device, port, nullptr, nullptr, DM_PROMPT | DM_UPDATE);
        FreeLibrary(driver);
        return 0;
    });
    ASSERT_TRUE(run_until(*automation, [&] { return dialog().has_value(); }));
    auto setup = dialog();
    EXPECT_EQ(setup->caption, "Office on LPT2:");
    HWND papers = GetDlgItem(setup->window, IDC_PAPERSIZE);
    std::vector<std::string> items;
    for (LRESULT i = 0, n = SendMessage(papers, CB_GETCOUNT, 0, 0); i < n; ++i) {
        char text[64] = {};
        SendMessage(papers, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    EXPECT_EQ(items, (std::vector<std::string>{"A4 210 x 297 mm", "Letter 8 1/2 x 11 in",
                                               "Index 4x6 4 x 6 in"}));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(setup->window, IDC_DUPLEX)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(setup->window, IDC_COLOR)));
    ASSERT_TRUE(ui::select_list_item(session(), IDC_PAPERSIZE, "Index 4x6 4 x 6 in").ok());
    ASSERT_TRUE(ui::press_button(session(), "OK").ok());
    ASSERT_TRUE(run_until(*automation, [&] { return answer != 0; }));
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(automation->profile_string("WIN.INI", "Office,LPT2:", "PaperSize"), "256");

    boot();
    command(1068);
    ASSERT_TRUE(run_until(*automation, [&] { return dialog().has_value(); }));
    ASSERT_EQ(dialog()->static_texts.size(), 1u);
    std::string report = dialog()->static_texts[0];
    for (const char* line :
         {"Office     LPT2:\n", "Paper Size:           Unknown\n", "Paper Length:       1524\n",
          "Paper Width:         1016\n", "Print Quality:         High\n",
          "Color:                    Color\n", "YResolution:        300\n"})
        EXPECT_NE(report.find(line), std::string::npos) << line << "in\n" << report;
    ASSERT_TRUE(ui::press_button(session(), "OK").ok());

    ASSERT_TRUE(
        automation->write_profile_string("WIN.INI", "Office,LPT2:", "PaperSize", std::nullopt)
            .ok());
    command(1068);
    ASSERT_TRUE(run_until(*automation, [&] { return dialog().has_value(); }));
    EXPECT_NE(dialog()->static_texts[0].find("Paper Size:           A4 210 x 297 mm\n"),
              std::string::npos)
        << dialog()->static_texts[0];
}

} // namespace
} // namespace w16::testing

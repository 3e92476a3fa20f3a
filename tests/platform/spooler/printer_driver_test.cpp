/*
 * Checks printer drivers by two routes: the device contexts that programs create and the
 * ExtDeviceMode entry that a driver exports. A Driver object loads a .DRV file and forwards calls
 * to that entry; the tests use it to fetch a DEVMODE, alter it and hand it back, then look for the
 * effect in GetDeviceCaps or in WIN.INI. Settings live in a profile section named by device and
 * port, so an update changes what later contexts of that pair report. The last test repeats one
 * settings write while replacements of the file fail, and compares what the profile holds
 * afterwards.
 */
#include <cstring>
#include <string>
#include <vector>

#include "kernel/file_fault.h"
#include "kernel/program_start.h"
#include "kernel/system_message.h"
#include "print_fixture.h"

namespace w16::testing {
namespace {

// The driver of a printer, loaded as programs load it, and its ExtDeviceMode.
class Driver {
public:
    // LoadLibrary answers an error code of at most 31 in place of a handle, so only a larger value
    // is asked for the entry point. Otherwise m_mode stays null and loaded() is false.
    explicit Driver(const char* file) {
        m_module = LoadLibrary(file);
        if (m_module > 31)
            m_mode = reinterpret_cast<LPFNDEVMODE>(GetProcAddress(m_module, "ExtDeviceMode"));
    }
    // The same bound keeps an error code away from FreeLibrary. The entry point lies inside the
    // module, so it can't be called once this has run.
    ~Driver() {
        if (m_module > 31)
            FreeLibrary(m_module);
    }
    bool loaded() const { return m_mode != nullptr; }
    // Needs loaded() to be true, since m_mode is called unchecked. The names are copied because
    // the entry takes writable strings; the copies last only for this call. The same record may
    // serve as both out and in. With a null profile argument the settings are those of WIN.INI.
    short operator()(LPDEVMODE out, const char* device, const char* port, LPDEVMODE in, WORD mode) {
        std::string d = device, p = port;
        return m_mode(0, m_module, out, d.data(), p.data(), in, nullptr, mode);
    }

private:
    // Either a module handle or the error code of a failed load.
    HINSTANCE m_module = 0;
    LPFNDEVMODE m_mode = nullptr;
};

using PrinterDriver = PrintTest;

TEST_F(PrinterDriver, EachDriverReportsItsResolutionPageAndBanding) {
    // What a driver reports at its default settings: dots per inch, printable area in dots, colour
    // depth, and whether it prints in bands.
    struct Case {
        const char* driver;
        const char* device;
        const char* port;
        short dpi_x, dpi_y, width, height, bits;
        bool bands;
    };
    const Case cases[] = {
        {"OFFLASER", "Office Laser", "LPT1:", 300, 300, 2400, 3150, 1, false},
        {"DOTMATRX", "Dot Matrix", "LPT3:", 120, 72, 960, 792, 1, true},
        {"FAXMODEM", "Fax Modem", "COM2:", 204, 196, 1728, 2156, 1, false},
        {"COLORJET", "Color Jet", "LPT2:", 300, 300, 2400, 3150, 24, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        HDC dc = CreateDC(c.driver, c.device, c.port, nullptr);
        // A failed assert ends the whole test, so the drivers further down the table are not
        // tried.
        ASSERT_NE(dc, 0);
        EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), c.dpi_x);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), c.dpi_y);
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.width);
        EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.height);
        EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), c.bits);
        // Millimetres from dots, rounded to nearest by adding half the divisor. Office Laser:
        // (2400 * 254 + 1500) / 3000 = 203, which is 8 inches.
        EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), (c.width * 254 + c.dpi_x * 5) / (c.dpi_x * 10));
        UINT raster = static_cast<UINT>(GetDeviceCaps(dc, RASTERCAPS));
        EXPECT_EQ((raster & RC_BANDING) != 0, c.bands);
        EXPECT_EQ(raster & (RC_STRETCHDIB | RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP | RC_DIBTODEV),
                  UINT(RC_STRETCHDIB | RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP | RC_DIBTODEV));
        // QUERYESCSUPPORT takes the number of an escape as a two-byte input, hence the WORD and
        // the length 2. A driver must support NEXTBAND exactly when it reports RC_BANDING.
        WORD nextband = NEXTBAND;
        EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(&nextband), nullptr),
                  c.bands ? 1 : 0);
        DeleteDC(dc);
    }
}

TEST_F(PrinterDriver, AnswersItsSizeAndCopiesSensibleDefaults) {
    Driver driver("C:\\WINDOWS\\SYSTEM\\OFFLASER.DRV");
    ASSERT_TRUE(driver.loaded());
    // Mode 0 with no output record only asks how many bytes the record needs.
    EXPECT_EQ(driver(nullptr, "Office Laser", "LPT1:", nullptr, 0), 68);
    DEVMODE dm;
    // A fill other than zero shows up any checked field that the driver leaves unwritten.
    std::memset(&dm, 0xCC, sizeof dm);
    ASSERT_EQ(driver(&dm, "Office Laser", "LPT1:", nullptr, DM_COPY), IDOK);
    EXPECT_STREQ(dm.dmDeviceName, "Office Laser");
    EXPECT_EQ(dm.dmSpecVersion, 0x30A);
    EXPECT_EQ(dm.dmSize, 68);
    EXPECT_EQ(dm.dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(dm.dmPaperSize, DMPAPER_LETTER);
    // Paper sizes are in tenths of a millimetre: Letter is 8.5 by 11 inches, so 8.5 * 254 = 2159
    // and 11 * 254 = 2794.
    EXPECT_EQ(dm.dmPaperWidth, 2159);
    EXPECT_EQ(dm.dmPaperLength, 2794);
    EXPECT_EQ(dm.dmScale, 100);
    EXPECT_EQ(dm.dmCopies, 1);
    EXPECT_EQ(dm.dmPrintQuality, DMRES_HIGH);
    EXPECT_EQ(dm.dmYResolution, 300);
    EXPECT_EQ(dm.dmColor, DMCOLOR_MONOCHROME);
    EXPECT_TRUE(dm.dmFields & DM_ORIENTATION);
    EXPECT_FALSE(dm.dmFields & DM_COLOR); // a monochrome printer offers no colour
}

TEST_F(PrinterDriver, ModifyAndUpdatePersistsAcrossContextsAndSessions) {
    {
        // This Driver goes at the end of the block, so the contexts below don't rely on its hold
        // on the module.
        Driver driver("C:\\WINDOWS\\SYSTEM\\OFFLASER.DRV");
        DEVMODE dm;
        ASSERT_EQ(driver(&dm, "Office Laser", "LPT1:", nullptr, DM_COPY), IDOK);
        dm.dmOrientation = DMORIENT_LANDSCAPE;
        dm.dmPaperSize = DMPAPER_LEGAL;
        dm.dmCopies = 3;
        // dmFields is still as the driver filled it, and its bits mark the changed members as
        // valid. DM_UPDATE is what writes them to the profile.
        ASSERT_EQ(driver(&dm, "Office Laser", "LPT1:", &dm, DM_MODIFY | DM_UPDATE), IDOK);
    }
    EXPECT_EQ(automation().profile_string("WIN.INI", "Office Laser,LPT1:", "Orientation"), "2");
    EXPECT_EQ(automation().profile_string("WIN.INI", "Office Laser,LPT1:", "PaperSize"), "5");
    EXPECT_EQ(automation().profile_string("WIN.INI", "Office Laser,LPT1:", "Copies"), "3");

    // Landscape Legal: the printable area is turned.
    HDC dc = laser();
    ASSERT_NE(dc, 0);
    // Legal is 14 inches long, and 4050 dots at 300 per inch cover 13.5 of them, just as Letter's
    // 3150 cover 10.5 of 11.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 4050);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 2400);
    DeleteDC(dc);
    // The other port of the same printer keeps its own settings.
    dc = CreateDC("OFFLASER", "Office Laser", "LPT2:", nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2400);
    DeleteDC(dc);

    // Three nulls flush the cached WIN.INI, so the second session, opened on the same directory,
    // finds the settings in the file.
    WriteProfileString(nullptr, nullptr, nullptr);
    Automation again(automation().directory());
    HDC later = laser();
    ASSERT_NE(later, 0);
    EXPECT_EQ(GetDeviceCaps(later, HORZRES), 4050);
    DeleteDC(later);
}

TEST_F(PrinterDriver, LandscapeFromInitDataSwapsTheAreaAndTheResolutions) {
    Driver driver("C:\\WINDOWS\\SYSTEM\\DOTMATRX.DRV");
    DEVMODE dm;
    ASSERT_EQ(driver(&dm, "Dot Matrix", "LPT3:", nullptr, DM_COPY), IDOK);
    dm.dmOrientation = DMORIENT_LANDSCAPE;
    // Narrowed to one bit, so the other members filled in above are not part of the request.
    dm.dmFields = DM_ORIENTATION;
    HDC dc = CreateDC("DOTMATRX", "Dot Matrix", "LPT3:", &dm);
    ASSERT_NE(dc, 0);
    // This printer's two resolutions differ, so a missed swap shows here, as it would not at 300
    // by 300. The paper is the same: 792 / 72 = 11 inches across, 960 / 120 = 8 down.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 792);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 960);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 72);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 120);
    DeleteDC(dc);
    // The profile is untouched: init data changes only that context.
    EXPECT_EQ(automation().profile_string("WIN.INI", "Dot Matrix,LPT3:", "Orientation"), "");
}

TEST_F(PrinterDriver, RefusesUnknownDriversPortsAndBrokenRecordsAndClampsValues) {
    // A refusal is a zero handle, and it must leave no context behind: the count at the end of the
    // test includes these calls.
    EXPECT_EQ(CreateDC("NOSUCH", "Office Laser", "LPT1:", nullptr), 0);
    EXPECT_EQ(CreateDC("OFFLASER", "Office Laser", "LPT9:", nullptr), 0);
    EXPECT_EQ(CreateDC("OFFLASER", "Office Laser", nullptr, nullptr), 0);

    DEVMODE dm{};
    dm.dmSize = 10; // shorter than the record's header
    dm.dmFields = DM_ORIENTATION;
    dm.dmOrientation = DMORIENT_LANDSCAPE;
    EXPECT_EQ(CreateDC("OFFLASER", "Office Laser", "LPT1:", &dm), 0);

    // Values no printer has are left at the current setting; counts are clamped.
    DEVMODE odd{};
    odd.dmSpecVersion = DM_SPECVERSION;
    odd.dmSize = sizeof odd;
    odd.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_SCALE | DM_COLOR;
    odd.dmOrientation = 7;
    odd.dmPaperSize = 999;
    odd.dmCopies = 5000;
    odd.dmScale = 0;
    odd.dmColor = DMCOLOR_COLOR;
    Driver driver("C:\\WINDOWS\\SYSTEM\\OFFLASER.DRV");
    DEVMODE out;
    // Without DM_UPDATE the result goes only to out. The profile stays as it was, so the next call
    // starts from the defaults again and not from 99 copies.
    ASSERT_EQ(driver(&out, "Office Laser", "LPT1:", &odd, DM_MODIFY | DM_COPY), IDOK);
    EXPECT_EQ(out.dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(out.dmPaperSize, DMPAPER_LETTER);
    EXPECT_EQ(out.dmCopies, 99);
    EXPECT_EQ(out.dmScale, 10);
    EXPECT_EQ(out.dmColor, DMCOLOR_MONOCHROME);

    // A record cut short before dmCopies: only the fields inside it count.
    odd.dmSize = offsetof(DEVMODE, dmCopies);
    odd.dmOrientation = DMORIENT_LANDSCAPE;
    ASSERT_EQ(driver(&out, "Office Laser", "LPT1:", &odd, DM_MODIFY | DM_COPY), IDOK);
    EXPECT_EQ(out.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(out.dmCopies, 1);

    // A section edited by hand goes through the same checks.
    ASSERT_TRUE(automation()
                    .write_profile_string("WIN.INI", "Office Laser,LPT1:", "Orientation", "9")
                    .ok());
    ASSERT_TRUE(
        automation().write_profile_string("WIN.INI", "Office Laser,LPT1:", "Copies", "0").ok());
    ASSERT_TRUE(
        automation().write_profile_string("WIN.INI", "Office Laser,LPT1:", "PaperSize", "x").ok());
    // With no input record the values come from the section: orientation 9 falls back to portrait,
    // 0 copies become 1, and "x", which is no number, gives Letter.
    ASSERT_EQ(driver(&out, "Office Laser", "LPT1:", nullptr, DM_COPY), IDOK);
    EXPECT_EQ(out.dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(out.dmCopies, 1);
    EXPECT_EQ(out.dmPaperSize, DMPAPER_LETTER);
    HDC dc = laser();
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2400);
    DeleteDC(dc);
    EXPECT_EQ(automation().live_handles(HandleKind::DeviceContext), 0u);
}

// A kill at any replacement of WIN.INI while the driver writes its settings from Printer Setup:
// the file holds the old settings or the new ones, never some of each.
TEST_F(PrintTest, ASettingsWriteKilledAtAnyReplacementLeavesTheOldOrTheNewSettings) {
    // Every system message gets the answer 1 at once, so one raised by a failed write doesn't wait
    // for a person.
    set_system_message_handler(automation().session(),
                               [](const SystemMessage&) -> short { return 1; });
    FileFaults& faults = automation().session().component<FileFaults>();
    const char* kSection = "Office Laser,LPT1:";
    // Joins the three values into one string, so a mixture such as "2,1,1," differs from both the
    // old and the new settings.
    auto settings = [&] {
        std::string text;
        for (const char* key : {"Orientation", "PaperSize", "Copies"})
            text += automation().profile_string("WIN.INI", kSection, key) + ",";
        return text;
    };
    // Writes from a task of its own and returns once the session is idle, when the write has
    // either succeeded or failed. The driver's answers are not checked, because under a fault the
    // update may fail.
    auto write_settings = [&](short orientation, short paper, short copies) {
        start_inline_task(automation().session(), "SETUP", [=](uint16_t) {
            Driver driver("C:\\WINDOWS\\SYSTEM\\OFFLASER.DRV");
            DEVMODE dm;
            driver(&dm, "Office Laser", "LPT1:", nullptr, DM_COPY);
            dm.dmOrientation = orientation;
            dm.dmPaperSize = paper;
            dm.dmCopies = copies;
            driver(&dm, "Office Laser", "LPT1:", &dm, DM_MODIFY | DM_UPDATE);
            return 0;
        });
        automation().run_until_idle();
    };
    // Stores the old settings explicitly; keys missing from the section would read as empty
    // strings.
    write_settings(DMORIENT_PORTRAIT, DMPAPER_LETTER, 1);
    const std::string old_settings = settings();
    ASSERT_EQ(old_settings, "1,1,1,");
    std::vector<std::string> outcomes;
    for (unsigned n = 1; n <= 8; ++n) {
        // The round before may have left the new settings, so the old ones are put back before the
        // fault is armed.
        write_settings(DMORIENT_PORTRAIT, DMPAPER_LETTER, 1);
        faults.fail_replacements_from(n);
        write_settings(DMORIENT_LANDSCAPE, DMPAPER_LEGAL, 3);
        faults.clear();
        // Flushes the cached profile after the fault is cleared, so the comparison is about the
        // file and not about values held in memory.
        WriteProfileString(nullptr, nullptr, nullptr);
        std::string now = settings();
        EXPECT_TRUE(now == old_settings || now == "2,5,3,")
            << "killed at replacement " << n << ": " << now;
        outcomes.push_back(now == old_settings ? "old" : "new");
    }
    // The settings are one replacement: only a kill at the first leaves the old ones.
    EXPECT_EQ(outcomes,
              (std::vector<std::string>{"old", "new", "new", "new", "new", "new", "new", "new"}));
}

} // namespace
} // namespace w16::testing

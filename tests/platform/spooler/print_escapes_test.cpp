/*
 * Checks what the printer drivers answer through Escape and DeviceCapabilities, and follows one
 * job with copies from drawing to stored page. Escape calls keep the order STARTDOC, drawing,
 * NEWFRAME, ENDDOC, and the job is read only after that. Its page is then compared in three forms:
 * the surface, the PDF in the spool folder and a PNG. The copies test needs pdfinfo and grep on
 * the host.
 */
#include "gdi/png_image.h"
#include "print_fixture.h"

namespace w16::testing {
namespace {

using spooler::JobState;

TEST_F(PrintTest, ThePageEscapesDescribeTheSheet) {
    struct Case {
        const char* driver;
        const char* device;
        const char* port;
        // Both are in device dots: the whole sheet, and the distance from its corner to the
        // printable area.
        POINT paper, offset;
    };
    // The laser's 2550 by 3300 dots at 300 dpi are 8.5 by 11 inches; 75 dots off each side leave
    // the 2400 by 3150 page. The dot matrix has 120 by 72 dpi, so 1020 by 792 is the same sheet,
    // and 30 dots off left and right leave 960.
    const Case cases[] = {
        {"OFFLASER", "Office Laser", "LPT1:", {2550, 3300}, {75, 75}},
        {"DOTMATRX", "Dot Matrix", "LPT3:", {1020, 792}, {30, 0}},
        {"FAXMODEM", "Fax Modem", "COM2:", {1734, 2156}, {3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        HDC dc = CreateDC(c.driver, c.device, c.port, nullptr);
        // scaling starts at 1 because the expected answer is 0: a driver that wrote nothing would
        // be noticed.
        POINT paper{}, offset{}, scaling{1, 1};
        EXPECT_GT(Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &paper), 0);
        EXPECT_GT(Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset), 0);
        EXPECT_GT(Escape(dc, GETSCALINGFACTOR, 0, nullptr, &scaling), 0);
        EXPECT_EQ(paper.x, c.paper.x);
        EXPECT_EQ(paper.y, c.paper.y);
        EXPECT_EQ(offset.x, c.offset.x);
        EXPECT_EQ(offset.y, c.offset.y);
        EXPECT_EQ(scaling.x, 0);
        EXPECT_EQ(scaling.y, 0);
        // QUERYESCSUPPORT reads the number of the escape in question as a 2-byte word, hence the
        // WORD and the count of 2.
        for (WORD escape : {NEWFRAME, ABORTDOC, QUERYESCSUPPORT, SETABORTPROC, STARTDOC, ENDDOC,
                            GETPHYSPAGESIZE, GETPRINTINGOFFSET, SETCOPYCOUNT})
            EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(&escape), nullptr), 1)
                << escape;
        WORD unknown = SETCOLORTABLE;
        EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(&unknown), nullptr), 0);
        DeleteDC(dc);
    }
    // The display has no escapes.
    HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    WORD startdoc = STARTDOC;
    EXPECT_EQ(Escape(display, QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(&startdoc), nullptr), 0);
    // The count is the length of the document name, without its terminator.
    EXPECT_EQ(Escape(display, STARTDOC, 4, "None", nullptr), 0);
    DeleteDC(display);
}

TEST_F(PrintTest, CopiesRepeatTheDocumentAndTextUsesTheDeviceFont) {
    HDC dc = laser();
    // copies receives the count the driver settled on; 0 shows that it was written.
    short copies = 0, wanted = 3;
    ASSERT_GT(Escape(dc, STARTDOC, 6, "Copies", nullptr), 0);
    ASSERT_GT(Escape(dc, SETCOPYCOUNT, 2, reinterpret_cast<LPCSTR>(&wanted), &copies), 0);
    EXPECT_EQ(copies, 3);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    // The printer's own face: 12 points at 300 dpi, fixed pitch.
    EXPECT_GE(tm.tmHeight, 45);
    // 12 points are a sixth of an inch, 50 dots here; the bounds leave some room around that.
    EXPECT_LE(tm.tmHeight, 60);
    EXPECT_TRUE(TextOut(dc, 300, 300, "Printed", 7));
    ASSERT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    ASSERT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(dc);

    const spooler::PrintJob& printed = job(1);
    EXPECT_EQ(printed.settings.dmCopies, 3);
    // Three copies are still one page in the job: the count is a setting, applied when the file is
    // written.
    ASSERT_EQ(printed.pages.size(), 1u);
    const gdi::Surface& page = printed.pages[0].surface();
    // The ink lies on the text line, right of its start.
    size_t on_line = 0, elsewhere = 0;
    // Every second row and column is enough, a quarter of the dots. A dot of 0 is black, and the
    // conditional picks which counter to raise.
    for (int y = 0; y < page.height(); y += 2)
        for (int x = 0; x < page.width(); x += 2)
            if (page.get(x, y) == 0)
                (y >= 300 && y < 300 + tm.tmHeight && x >= 300 ? on_line : elsewhere)++;
    EXPECT_GT(on_line, 100u);
    EXPECT_EQ(elsewhere, 0u);

    // The spooled PDF holds every copy; the automation's PNG is the page as drawn.
    std::string pdf = printed.output_file;
    std::string command = "pdfinfo '" + pdf + "' | grep -q '^Pages: *3$'";
    // The pipe's status is grep's, so 0 means a line saying exactly 3 pages was found.
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::filesystem::path png = automation().directory() / "page.png";
    ASSERT_TRUE(spooler().save_page_png(printed, 0, png).ok());
    // Page indexes start at 0 and count drawn pages, so 1 is refused although the PDF has three
    // pages.
    EXPECT_FALSE(spooler().save_page_png(printed, 1, png.string() + "2").ok());
    Result<gdi::RgbImage> image = gdi::read_png(png);
    ASSERT_TRUE(image.ok());
    EXPECT_EQ(image->width, 2400);
    EXPECT_EQ(image->height, 3150);
    // Compares each dot in 400 columns of the text line. ASSERT stops at the first difference
    // instead of reporting thousands.
    for (int y = 300; y < 300 + tm.tmHeight; ++y)
        for (int x = 300; x < 700; ++x)
            ASSERT_EQ(image->pixel(x, y) == (gdi::Rgb{0, 0, 0}), page.get(x, y) == 0);
}

TEST_F(PrintTest, TheDriverAnswersItsCapabilities) {
    HINSTANCE driver = LoadLibrary("C:\\WINDOWS\\SYSTEM\\DOTMATRX.DRV");
    // 16-bit LoadLibrary reports errors as values below 32; anything above 31 is a handle.
    ASSERT_GT(driver, 31);
    auto caps = reinterpret_cast<LPFNDEVCAPS>(GetProcAddress(driver, "DeviceCapabilities"));
    ASSERT_NE(caps, nullptr);
    char device[] = "Dot Matrix", port[] = "LPT3:";
    // The driver fills the array and returns the number of entries; eight places are more than the
    // three expected.
    WORD papers[8] = {};
    EXPECT_EQ(caps(device, port, DC_PAPERS, reinterpret_cast<LPSTR>(papers), nullptr), 3u);
    EXPECT_EQ(papers[0], DMPAPER_LETTER);
    WORD bins[8] = {};
    EXPECT_EQ(caps(device, port, DC_BINS, reinterpret_cast<LPSTR>(bins), nullptr), 2u);
    EXPECT_EQ(bins[0], DMBIN_TRACTOR);
    // Each resolution is a pair of LONGs, x then y, so the two that are counted fill four places.
    LONG resolutions[8] = {};
    EXPECT_EQ(caps(device, port, DC_ENUMRESOLUTIONS, reinterpret_cast<LPSTR>(resolutions), nullptr),
              2u);
    EXPECT_EQ(resolutions[0], 120);
    EXPECT_EQ(resolutions[1], 72);
    EXPECT_EQ(caps(device, port, DC_SIZE, nullptr, nullptr), 68u);
    EXPECT_EQ(caps(device, port, DC_DUPLEX, nullptr, nullptr), 0u);
    // An unknown index answers -1 as a DWORD, which keeps it apart from 0, a proper answer such as
    // the one for duplex.
    EXPECT_EQ(caps(device, port, 999, nullptr, nullptr), 0xFFFFFFFFu);
    FreeLibrary(driver);
}

} // namespace
} // namespace w16::testing

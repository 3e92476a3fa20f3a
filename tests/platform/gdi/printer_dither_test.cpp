// Brushes on the monochrome printers: a colour prints as the ordered dither its pictures get,
// whether it is drawn directly or played from a metafile.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/dib_test_support.h"
#include "platform/spooler/print_fixture.h"

namespace w16::testing {
namespace {

size_t white_in(const gdi::Surface& page, int left, int top, int size) {
    size_t white = 0;
    for (int y = top; y < top + size; ++y)
        for (int x = left; x < left + size; ++x)
            white += page.get(x, y) != 0;
    return white;
}

// Each colour drawn as a 64x64 brush square, then as a 64x64 stretched picture of the same
// colour beside it: the brush has the share of white dots the colour's intensity asks for, and
// the same dots as the picture.
TEST_F(PrintTest, BrushesOnMonochromePrintersAreDitheredAsPicturesAre) {
    struct Printer {
        const char* driver;
        const char* device;
        const char* port;
    } printers[] = {{"OFFLASER", "Office Laser", "LPT1:"},
                    {"DOTMATRX", "Dot Matrix", "LPT3:"},
                    {"FAXMODEM", "Fax Modem", "COM2:"}};
    struct Colour {
        COLORREF colour;
        size_t white; // of 4096 dots
    } colours[] = {
        {RGB(128, 128, 128), 2048}, // 50 % grey: exactly half the dots
        {RGB(255, 0, 0), 1216},     // red, intensity 76
        {RGB(0, 0, 0), 0},
        {RGB(255, 255, 255), 4096},
    };
    int job_number = 0;
    for (const Printer& p : printers) {
        SCOPED_TRACE(p.driver);
        HDC dc = CreateDC(p.driver, p.device, p.port, nullptr);
        ASSERT_NE(dc, 0);
        DOCINFO doc{10, "Brushes", nullptr};
        ASSERT_GT(StartDoc(dc, &doc), 0);
        SelectObject(dc, GetStockObject(NULL_PEN));
        int top = 0;
        for (const Colour& c : colours) {
            HBRUSH brush = CreateSolidBrush(c.colour);
            HGDIOBJ old = SelectObject(dc, brush);
            // Rectangle leaves its right and bottom edge out: 65 by 65 fills 64 by 64.
            Rectangle(dc, 0, top, 65, top + 65);
            SelectObject(dc, old);
            DeleteObject(brush);
            test::PackedDib dib = test::make_dib(1, 1, 24, {});
            std::memcpy(dib.bits(), &c.colour, 3);
            std::swap(dib.bits()[0], dib.bits()[2]);
            StretchDIBits(dc, 64, top, 64, 64, 0, 0, 1, 1, dib.bits(), dib.info(), DIB_RGB_COLORS,
                          SRCCOPY);
            top += 64;
        }
        ASSERT_GT(EndPage(dc), 0);
        ASSERT_GT(EndDoc(dc), 0);
        DeleteDC(dc);

        const gdi::Surface& page = job(++job_number).pages.at(0).surface();
        top = 0;
        for (const Colour& c : colours) {
            SCOPED_TRACE(c.colour);
            EXPECT_EQ(white_in(page, 0, top, 64), c.white);
            for (int y = top; y < top + 64; ++y)
                for (int x = 0; x < 64; ++x)
                    ASSERT_EQ(page.get(x, y), page.get(x + 64, y)) << x << "," << y;
            top += 64;
        }
    }
}

} // namespace
} // namespace w16::testing

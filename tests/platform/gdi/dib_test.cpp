/*
 * Calls the DIB functions as a Windows program would and checks the pixels, colour tables and
 * results they leave. Tests open a GdiSession, draw through memory DCs or a DC of the DISPLAY
 * device, and build most of their pictures as packed DIBs. DIB rows count from the bottom and
 * surface rows from the top, so nearly every comparison flips one of them. Expected values come
 * from a per-pixel model, from a second call that must agree, or from fixed numbers. The tests go
 * from reading bitmaps out, through setting, stretching and dithering, to palettes and bad input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gdi/color.h"
#include "gdi/device_context.h"
#include "gdi/dib_device.h"
#include "gdi/dib_rows.h"
#include "gdi/display.h"
#include "gdi/gdi_object.h"
#include "gdi/ordered_dither.h"
#include "platform/gdi/dib_test_support.h"
#include "platform/gdi/gdi_session.h"
#include "platform/gdi/memory_dc.h"
#include "w16/api_dib.h"
#include "w16/api_gdi.h"
#include "w16/api_kernel.h"

namespace w16::gdi {
namespace {

using testing::GdiSession;
using testing::MemoryDc;

constexpr PixelFormat kFormats[] = {PixelFormat::Mono1, PixelFormat::Planar4, PixelFormat::Index8,
                                    PixelFormat::Rgb16, PixelFormat::Rgb24};

// Masks the random number to what the format can hold, so that the value set on a surface is the
// value read back. Rgb16 uses 15 bits.
uint32_t random_pixel(std::mt19937& rng, PixelFormat format) {
    switch (format) {
    case PixelFormat::Mono1:
        return rng() & 1;
    case PixelFormat::Planar4:
        return rng() & 15;
    case PixelFormat::Index8:
        return rng() & 255;
    case PixelFormat::Rgb16:
        return rng() & 0x7FFF;
    case PixelFormat::Rgb24:
        return rng() & 0xFFFFFF;
    }
    return 0;
}

// Converts through the display's own colours for the format, so the expected colours follow the
// palette of the session under test and not a fixed table.
uint32_t device_rgb(Display& display, PixelFormat format, uint32_t pixel) {
    return rgb_to_888(pixel_to_rgb(format, display.colors_for(format), pixel));
}

// Uses the library's color_distance, so that the nearest colour in a test is measured in the same
// way as by that function.
int distance(uint32_t a, uint32_t b) {
    return color_distance(rgb_from_888(a), rgb_from_888(b));
}

// Reads entry i right after a 40-byte header, four bytes an entry, stored blue first: the bytes 05
// 78 FA 00 give 0xFA7805. It doesn't fit a core header, whose entries are three bytes long.
uint32_t table_rgb(test::PackedDib& dib, uint32_t i) {
    const uint8_t* e = dib.bytes.data() + 40 + 4 * size_t{i};
    return (uint32_t{e[2]} << 16) | (uint32_t{e[1]} << 8) | e[0];
}

// GetDIBits from every device format to every bit count: the header completed without bits,
// then pixels whose colours are the device's exactly where the bit count holds them, and the
// nearest colour of the table otherwise.
TEST(GetDIBits, EveryBitCountFromEveryDeviceFormat) {
    // Wide enough for the rows' vector paths (64 pixels a step) and a tail after them.
    constexpr int W = 150;
    for (DisplayKind kind : {DisplayKind::Vga, DisplayKind::Svga, DisplayKind::HiColor}) {
        GdiSession s(kind, 64, 48);
        std::mt19937 rng(static_cast<uint32_t>(kind) + 3);
        for (PixelFormat format : kFormats) {
            MemoryDc mem(s, format, W, 7);
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < W; ++x)
                    mem.surface().set(x, y, random_pixel(rng, format));
            for (int bits : {1, 4, 8, 24}) {
                SCOPED_TRACE("display " + std::to_string(static_cast<int>(kind)) + " format " +
                             std::to_string(static_cast<int>(format)) + " bits " +
                             std::to_string(bits));
                // Four bytes for each of the 2 to the power of bits entries: 8 bytes at 1 bit, 64
                // at 4 bits, 1024 at 8 bits.
                size_t table = bits <= 8 ? 4u << bits : 0;
                test::PackedDib dib;
                // The block starts as 0xEE throughout, so a header field, table entry, pixel or
                // padding byte that the calls fail to write shows up in the checks below.
                dib.bytes.assign(40 + table + size_t{test::dib_row_size(W, bits)} * 7, 0xEE);
                BITMAPINFOHEADER& h = dib.header();
                h = {40, W, 7, 1, static_cast<WORD>(bits), BI_RGB, 0, 0, 0, 0, 0};
                // Without bits the call fills in the image size, the colour count and the table.
                // The second call, with bits, gets the same header with those fields already set,
                // as a program would pass it.
                ASSERT_EQ(GetDIBits(mem.dc, mem.bitmap, 0, 7, nullptr, dib.info(), DIB_RGB_COLORS),
                          7);
                EXPECT_EQ(h.biSizeImage, test::dib_row_size(W, bits) * 7);
                EXPECT_EQ(h.biClrUsed, bits <= 8 ? 1u << bits : 0u);
                if (bits == 1) {
                    EXPECT_EQ(table_rgb(dib, 0), 0x000000u);
                    EXPECT_EQ(table_rgb(dib, 1), 0xFFFFFFu);
                }
                if (bits == 8 && format == PixelFormat::Index8) {
                    // For an 8-bit surface the table must be the system palette in its own order,
                    // not merely contain its colours.
                    std::span<const Rgb> system = s.display().system_palette().colors();
                    for (uint32_t i = 0; i < 256; ++i)
                        ASSERT_EQ(table_rgb(dib, i), rgb_to_888(system[i])) << i;
                }
                ASSERT_EQ(
                    GetDIBits(mem.dc, mem.bitmap, 0, 7, dib.bits(), dib.info(), DIB_RGB_COLORS), 7);
                const int device_bits = bits_per_pixel(format);
                for (int row = 0; row < 7; ++row) {
                    for (int x = 0; x < W; ++x) {
                        uint32_t pixel = mem.surface().get(x, 6 - row);
                        uint32_t want = device_rgb(s.display(), format, pixel);
                        uint32_t v = test::dib_value(dib, x, row);
                        uint32_t got = bits == 24 ? v : table_rgb(dib, v);
                        // There are three cases. Planar4 into 8 bits, or anything into 24, must be
                        // exact. One bit takes black or white by the lightness of the colour, for
                        // a monochrome source too. What remains, such as Index8 into 4 bits, must
                        // be a nearest table colour.
                        if (bits == 24 || (bits >= device_bits && bits > 1)) {
                            ASSERT_EQ(got, want) << x << "," << row;
                        } else if (bits == 1) {
                            ASSERT_EQ(got, rgb_is_light(rgb_from_888(want)) ? 0xFFFFFFu : 0u);
                        } else {
                            // Searches the whole table and then compares distances rather than
                            // colours, because two entries can be equally near and either of them
                            // is a right answer.
                            int best = 0x7FFFFFFF;
                            for (uint32_t i = 0; i < (1u << bits); ++i)
                                best = std::min(best, distance(table_rgb(dib, i), want));
                            ASSERT_EQ(distance(got, want), best) << x << "," << row;
                        }
                    }
                }
                // Row padding is zero, never old memory.
                if (bits == 24) {
                    // 150 pixels take 450 bytes and a row is rounded up to 452, so bytes 450 and
                    // 451 are the padding of the first row.
                    EXPECT_EQ(dib.bits()[3 * W], 0);
                    EXPECT_EQ(dib.bits()[3 * W + 1], 0);
                }
            }
        }
    }
}

// The RLE encodings that GetDIBits produces decode back to the uncompressed picture; asking
// without bits gives the encoded size, and a buffer declared too small is refused untouched.
TEST(GetDIBits, RleEncodingsDecodeToTheUncompressedPicture) {
    GdiSession s(DisplayKind::Svga, 64, 48);
    MemoryDc mem(s, PixelFormat::Index8, 50, 9);
    std::mt19937 rng(5);
    // Each row mixes what an encoder must handle: 20 equal pixels, ten random ones out of three
    // values, and 20 more that are equal within the row but differ from row to row.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 50; ++x)
            mem.surface().set(x, y, x < 20 ? 7 : (x < 30 ? rng() % 3 : 246 + (y % 10)));
    for (auto [bits, compression] : {std::pair{8, BI_RLE8}, std::pair{4, BI_RLE4}}) {
        SCOPED_TRACE(bits);
        // The table is room for GetDIBits to fill. A colour count of zero stands for the full
        // table of the bit count.
        test::PackedDib plain = test::make_dib(50, 9, bits, std::vector<uint32_t>(1u << bits));
        plain.header().biClrUsed = 0;
        ASSERT_EQ(GetDIBits(mem.dc, mem.bitmap, 0, 9, plain.bits(), plain.info(), DIB_RGB_COLORS),
                  9);

        std::vector<uint8_t> info(40 + (4u << bits));
        // h points into info, which is never resized, so it stays valid through the calls below.
        // They share this one header, and each sees what the one before wrote into it.
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
        *h = {40, 50, 9, 1, static_cast<WORD>(bits), static_cast<DWORD>(compression), 0,
              0,  0,  0, 0};
        ASSERT_EQ(GetDIBits(mem.dc, mem.bitmap, 0, 9, nullptr,
                            reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS),
                  9);
        // The size must also beat the uncompressed picture: 52 bytes a row and 468 in all at 8
        // bits, 28 a row and 252 in all at 4 bits.
        const DWORD encoded = h->biSizeImage;
        ASSERT_GT(encoded, 0u);
        EXPECT_LT(encoded, test::dib_row_size(50, bits) * 9);

        std::vector<uint8_t> small(encoded - 1, 0xAB);
        // With bits given, biSizeImage is an input that states the buffer's size. One byte less
        // than needed must fail without writing even the part that would fit.
        h->biSizeImage = encoded - 1;
        EXPECT_EQ(GetDIBits(mem.dc, mem.bitmap, 0, 9, small.data(),
                            reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS),
                  0);
        EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](uint8_t b) { return b == 0xAB; }));

        std::vector<uint8_t> rle(encoded);
        // The refused call ran with the smaller size, so the true one is put back before the
        // encoding is asked for.
        h->biSizeImage = encoded;
        ASSERT_EQ(GetDIBits(mem.dc, mem.bitmap, 0, 9, rle.data(),
                            reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS),
                  9);
        EXPECT_EQ(h->biSizeImage, encoded);

        // Both pictures go back through SetDIBits into equal bitmaps, so colour mapping affects
        // them alike and a difference can only come from encoding or decoding the runs.
        MemoryDc back(s, PixelFormat::Index8, 50, 9);
        MemoryDc expected(s, PixelFormat::Index8, 50, 9);
        ASSERT_EQ(SetDIBits(back.dc, back.bitmap, 0, 9, rle.data(),
                            reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS),
                  9);
        ASSERT_EQ(SetDIBits(expected.dc, expected.bitmap, 0, 9, plain.bits(), plain.info(),
                            DIB_RGB_COLORS),
                  9);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 50; ++x)
                ASSERT_EQ(back.surface().get(x, y), expected.surface().get(x, y)) << x << "," << y;
    }
}

// A band of scan lines, counted from the bottom: GetDIBits fills only its rows, SetDIBits sets
// only its rows, and a band past the picture gets what lies inside it.
TEST(GetDIBits, ScanLineBandsCountFromTheBottomRow) {
    GdiSession s(DisplayKind::HiColor, 64, 48);
    MemoryDc mem(s, PixelFormat::Rgb24, 3, 6);
    // The colour names the pixel's place: row 3, column 2 holds 0x303. The added 1 keeps the first
    // pixel from being zero.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 3; ++x)
            mem.surface().set(x, y, static_cast<uint32_t>(0x100 * y + x + 1));
    test::PackedDib band = test::make_dib(3, 6, 24, {});
    ASSERT_EQ(GetDIBits(mem.dc, mem.bitmap, 2, 3, band.bits(), band.info(), DIB_RGB_COLORS), 3);
    // The band's first row is scan line 2: surface row 6 - 1 - 2.
    for (int i = 0; i < 3; ++i)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(test::dib_value(band, x, i), static_cast<uint32_t>(0x100 * (3 - i) + x + 1));
    EXPECT_EQ(GetDIBits(mem.dc, mem.bitmap, 4, 9, band.bits(), band.info(), DIB_RGB_COLORS), 2);

    MemoryDc back(s, PixelFormat::Rgb24, 3, 6);
    back.surface().fill(0xFFFFFF);
    ASSERT_EQ(GetDIBits(mem.dc, mem.bitmap, 2, 3, band.bits(), band.info(), DIB_RGB_COLORS), 3);
    ASSERT_EQ(SetDIBits(back.dc, back.bitmap, 2, 3, band.bits(), band.info(), DIB_RGB_COLORS), 3);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(back.surface().get(x, y),
                      y >= 1 && y <= 3 ? mem.surface().get(x, y) : 0xFFFFFFu)
                << x << "," << y;
    EXPECT_EQ(SetDIBits(back.dc, back.bitmap, 6, 1, band.bits(), band.info(), DIB_RGB_COLORS), 0);
}

// Four columns of rows whose colour names their DIB row (bottom first), on a 24-bit surface.
test::PackedDib row_coded_dib(int width, int height) {
    test::PackedDib dib = test::make_dib(width, height, 24, {});
    // The value is row * 16 + column + 1, so row 5, column 3 is 84. Up to 16 columns fit before
    // the values of two rows would overlap, and no pixel is 0.
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            test::set_dib_pixel(dib, x, row, static_cast<uint32_t>(row * 16 + x + 1));
    return dib;
}

// Checks two rules that are easily confused: the source y counts up from the bottom of the
// picture, while the start line says which DIB row the passed bits begin with. The rectangle and
// the band overlap only in part, so an error in either one moves or loses a row.
TEST(SetDIBitsToDevice, SourceFromTheBottomLeftAndTheScanBand) {
    GdiSession s(DisplayKind::HiColor, 64, 48);
    MemoryDc mem(s, PixelFormat::Rgb24, 8, 8);
    mem.surface().fill(0xABCDEF);
    test::PackedDib dib = row_coded_dib(4, 6);
    // Source (1, 2) and 2 x 3 pixels: DIB rows 2..4, columns 1..2. The band holds rows 1..3
    // only, so the top row of the rectangle (DIB row 4) stays as it was.
    const uint8_t* band = dib.bits() + test::dib_row_size(4, 24) * 1;
    // The rectangle would show DIB rows 4, 3 and 2 on surface rows 1, 2 and 3. The result is 3,
    // the lines in the band, although just two of them are drawn.
    EXPECT_EQ(SetDIBitsToDevice(mem.dc, 1, 1, 2, 3, 1, 2, 1, 3, band, dib.info(), DIB_RGB_COLORS),
              3);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            uint32_t want = 0xABCDEF;
            // Surface row 2 shows DIB row 3 and surface row 3 shows row 2. The source column is x
            // - 1 + 1, so the pixel at (1, 2) must be 3 * 16 + 1 + 1 = 50.
            if (x >= 1 && x <= 2 && y >= 2 && y <= 3) {
                int row = 4 - (y - 1);
                want = static_cast<uint32_t>(row * 16 + (x - 1 + 1) + 1);
            }
            EXPECT_EQ(mem.surface().get(x, y), want) << x << "," << y;
        }
    }
    // The whole picture at (2, 1): the DIB's top row on top.
    EXPECT_EQ(
        SetDIBitsToDevice(mem.dc, 2, 1, 4, 6, 0, 0, 0, 6, dib.bits(), dib.info(), DIB_RGB_COLORS),
        6);
    // The picture covers surface rows 1 to 6. Its upper left corner is DIB row 5, column 0, which
    // is 81, and its lower right corner is row 0, column 3, which is 4.
    EXPECT_EQ(mem.surface().get(2, 1), 5u * 16 + 1);
    EXPECT_EQ(mem.surface().get(5, 6), 0u * 16 + 4);
}

// Painting the top 20 rows of a 50-row picture pixel for pixel passes source y 30.
TEST(SetDIBitsToDevice, SourceYThirtyOfFiftyRowsDrawsTheTopTwenty) {
    GdiSession s(DisplayKind::HiColor, 64, 48);
    MemoryDc mem(s, PixelFormat::Rgb24, 4, 24);
    mem.surface().fill(0xABCDEF);
    test::PackedDib dib = row_coded_dib(4, 50);
    // Source y 30 with a height of 20 takes DIB rows 30 to 49. The result is 50 all the same,
    // because it counts the scan lines passed in and not the rows drawn.
    ASSERT_EQ(SetDIBitsToDevice(mem.dc, 0, 0, 4, 20, 0, 30, 0, 50, dib.bits(), dib.info(),
                                DIB_RGB_COLORS),
              50);
    // The first surface row shows DIB row 49 with the value 785 and row 19 shows DIB row 30 with
    // 481. The four rows below must keep the fill.
    for (int y = 0; y < 24; ++y)
        EXPECT_EQ(mem.surface().get(0, y),
                  y < 20 ? static_cast<uint32_t>((49 - y) * 16 + 1) : 0xABCDEFu)
            << y;
}

// Checks three things on one surface: exact doubling, mirroring by a negative width, and that an
// operation on a stretched picture picks the same source pixels each time. The fill before the
// second part clears what the first part drew.
TEST(StretchDIBits, ColorOnColorDoublesExactlyAndCountsTheSourceFromTheBottom) {
    GdiSession s(DisplayKind::HiColor, 64, 48);
    MemoryDc mem(s, PixelFormat::Rgb24, 16, 8);
    SetStretchBltMode(mem.dc, COLORONCOLOR);
    test::PackedDib dib = row_coded_dib(4, 6);
    // The bottom two rows (source y 0), doubled.
    EXPECT_NE(StretchDIBits(mem.dc, 0, 0, 8, 4, 0, 0, 4, 2, dib.bits(), dib.info(), DIB_RGB_COLORS,
                            SRCCOPY),
              0);
    // Integer halves give the source pixel: surface rows 0 and 1 show DIB row 1, rows 2 and 3 show
    // row 0. At (7, 0) this is 16 + 3 + 1 = 20.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(mem.surface().get(x, y), static_cast<uint32_t>((1 - y / 2) * 16 + x / 2 + 1))
                << x << "," << y;
    // A negative destination width mirrors: the rightmost column drawn shows source column 0.
    mem.surface().fill(0xFEFEFE);
    EXPECT_NE(StretchDIBits(mem.dc, 15, 4, -4, 2, 0, 4, 4, 2, dib.bits(), dib.info(),
                            DIB_RGB_COLORS, SRCCOPY),
              0);
    // Collects whatever differs from the fill in surface row 4, from left to right. This checks
    // the number and the order of the drawn pixels; the four values fall from source column 3 to
    // column 0, all of DIB row 5.
    std::vector<uint32_t> drawn;
    for (int x = 0; x < 16; ++x)
        if (mem.surface().get(x, 4) != 0xFEFEFE)
            drawn.push_back(mem.surface().get(x, 4));
    EXPECT_EQ(drawn, (std::vector<uint32_t>{5 * 16 + 4, 5 * 16 + 3, 5 * 16 + 2, 5 * 16 + 1}));
    // An inverting operation applied twice gives the surface back.
    Surface before = mem.surface();
    // SRCINVERT is an exclusive or, so a second pass with the same source cancels the first. If
    // the second pass sampled even one pixel differently, the surfaces would no longer be equal.
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(StretchDIBits(mem.dc, 1, 1, 13, 5, 0, 1, 4, 5, dib.bits(), dib.info(),
                                DIB_RGB_COLORS, SRCINVERT),
                  0);
    EXPECT_EQ(std::memcmp(before.data(), mem.surface().data(), before.size_bytes()), 0);
}

// StretchDIBits' cases as Windows drew them, on a 2x2 picture: the result counts the source's
// scan lines, a negative destination extent reaches back from its corner pixel and mirrors, a
// negative source extent draws nothing and fails, and a shrink in BLACKONWHITE folds in every
// pixel.
TEST(StretchDIBits, NegativeExtentsAndShrinksAsWindowsDrew) {
    GdiSession s(DisplayKind::HiColor, 8, 8);
    test::PackedDib dib = test::make_dib(2, 2, 24, {});
    // Top row (DIB row 1): 0x0F0F0F, 0x3C3C3C; bottom row: 0xF0F0F0, 0xC3C3C3.
    test::set_dib_pixel(dib, 0, 1, 0x0F0F0F);
    test::set_dib_pixel(dib, 1, 1, 0x3C3C3C);
    test::set_dib_pixel(dib, 0, 0, 0xF0F0F0);
    test::set_dib_pixel(dib, 1, 0, 0xC3C3C3);
    // The background shares no value with the source pixels or with the folded results, so a pixel
    // that was left alone can't be mistaken for a drawn one.
    constexpr uint32_t kKept = 0x555555;
    MemoryDc dst(s, PixelFormat::Rgb24, 3, 3);
    // One call and its outcome. The folding cases work bit by bit over the four source pixels:
    // BLACKONWHITE ands them, and 0x0F & 0x3C & 0xF0 & 0xC3 is 0x00; WHITEONBLACK ors them, which
    // gives 0xFF. A destination of (1, 1, -2, -2) covers columns and rows 0 and 1, with the corner
    // pixel included.
    struct Case {
        const char* what;
        short mode;
        short x, y, w, h, sx, sy, sw, sh;
        int result;
        uint32_t want[9]; // the 3x3 destination, rows top first
    } cases[] = {
        {"a plain copy",
         COLORONCOLOR,
         0,
         0,
         2,
         2,
         0,
         0,
         2,
         2,
         2,
         {0x0F0F0F, 0x3C3C3C, kKept, 0xF0F0F0, 0xC3C3C3, kKept, kKept, kKept, kKept}},
        {"a destination of (1,1,-2,-2) mirrors the whole block",
         COLORONCOLOR,
         1,
         1,
         -2,
         -2,
         0,
         0,
         2,
         2,
         2,
         {0xC3C3C3, 0xF0F0F0, kKept, 0x3C3C3C, 0x0F0F0F, kKept, kKept, kKept, kKept}},
        {"a source of (1,1,-2,-2) draws nothing",
         COLORONCOLOR,
         0,
         0,
         2,
         2,
         1,
         1,
         -2,
         -2,
         0,
         {kKept, kKept, kKept, kKept, kKept, kKept, kKept, kKept, kKept}},
        {"both negative draw nothing",
         COLORONCOLOR,
         1,
         1,
         -2,
         -2,
         1,
         1,
         -2,
         -2,
         0,
         {kKept, kKept, kKept, kKept, kKept, kKept, kKept, kKept, kKept}},
        {"a source one row high counts one line",
         COLORONCOLOR,
         0,
         0,
         2,
         1,
         0,
         1,
         2,
         1,
         1,
         {0x0F0F0F, 0x3C3C3C, kKept, kKept, kKept, kKept, kKept, kKept, kKept}},
        {"BLACKONWHITE to one pixel folds in all four",
         BLACKONWHITE,
         0,
         0,
         1,
         1,
         0,
         0,
         2,
         2,
         2,
         {0x000000, kKept, kKept, kKept, kKept, kKept, kKept, kKept, kKept}},
        {"WHITEONBLACK to one pixel folds in all four",
         WHITEONBLACK,
         0,
         0,
         1,
         1,
         0,
         0,
         2,
         2,
         2,
         {0xFFFFFF, kKept, kKept, kKept, kKept, kKept, kKept, kKept, kKept}},
        {"off the surface: nothing drawn, the lines counted",
         COLORONCOLOR,
         -4,
         -4,
         2,
         2,
         0,
         0,
         2,
         2,
         2,
         {kKept, kKept, kKept, kKept, kKept, kKept, kKept, kKept, kKept}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both the fill and the stretch mode are set anew for each case, so no case depends on the
        // one before it.
        dst.surface().fill(kKept);
        SetStretchBltMode(dst.dc, c.mode);
        EXPECT_EQ(StretchDIBits(dst.dc, c.x, c.y, c.w, c.h, c.sx, c.sy, c.sw, c.sh, dib.bits(),
                                dib.info(), DIB_RGB_COLORS, SRCCOPY),
                  c.result);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(dst.surface().get(i % 3, i / 3), c.want[i]) << "pixel " << i;
    }
}

// Compares two ways of shrinking 16 columns to 4 on a monochrome bitmap. Four source pixels fall
// on each destination pixel, and one of the four is black.
TEST(StretchDIBits, BlackOnWhiteKeepsThinBlackLinesWhenShrinking) {
    GdiSession s(DisplayKind::Svga, 64, 48);
    MemoryDc mem(s, PixelFormat::Mono1, 4, 1);
    test::PackedDib dib = test::make_dib(16, 1, 1, {0x000000, 0xFFFFFF});
    // The black lines stand in columns 1, 5, 9 and 13, so each group of four holds one, and not at
    // its first pixel.
    for (int x = 0; x < 16; ++x)
        test::set_dib_pixel(dib, x, 0, x % 4 == 1 ? 0 : 1);
    SetStretchBltMode(mem.dc, BLACKONWHITE);
    ASSERT_NE(StretchDIBits(mem.dc, 0, 0, 4, 1, 0, 0, 16, 1, dib.bits(), dib.info(), DIB_RGB_COLORS,
                            SRCCOPY),
              0);
    // BLACKONWHITE ands the pixels of a group, so a single black one turns the result black.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(mem.surface().get(x, 0), 0u);
    SetStretchBltMode(mem.dc, COLORONCOLOR);
    ASSERT_NE(StretchDIBits(mem.dc, 0, 0, 4, 1, 0, 0, 16, 1, dib.bits(), dib.info(), DIB_RGB_COLORS,
                            SRCCOPY),
              0);
    // COLORONCOLOR takes one pixel of each group and drops the others. The pixel taken is a white
    // one, so the thin lines vanish.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(mem.surface().get(x, 0), 1u);
}

// A colour picture on a monochrome printer page keeps its shades as a dither; on a plain
// monochrome bitmap the same call gives one solid colour.
TEST(StretchDIBits, MonochromePrinterPagesReceiveAnOrderedDither) {
    GdiSession s(DisplayKind::Svga, 64, 48);
    test::PackedDib dib = test::make_dib(2, 2, 8, {0x808080});
    for (bool printer : {true, false}) {
        MemoryDc page(s, PixelFormat::Mono1, 32, 32);
        // This flag is what makes the memory DC act as a printer page. Apart from it the two
        // passes of the loop are the same.
        page.context().set_dither_to_mono(printer);
        ASSERT_NE(StretchDIBits(page.dc, 0, 0, 32, 32, 0, 0, 2, 2, dib.bits(), dib.info(),
                                DIB_RGB_COLORS, SRCCOPY),
                  0);
        int white = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                white += static_cast<int>(page.surface().get(x, y));
        if (printer) {
            // The page has 32 x 32 = 1024 dots and the grey is about half intensity, so about 512
            // dots should be white, give or take 16.
            EXPECT_NEAR(white, 512, 16);
        } else {
            // Without the dither the grey becomes one solid colour. Either colour is accepted, but
            // a mixture is not.
            EXPECT_TRUE(white == 0 || white == 1024) << white;
        }
        // The unstretched call must accept the same DIB on both kinds of page and report its two
        // scan lines.
        ASSERT_EQ(SetDIBitsToDevice(page.dc, 0, 0, 2, 2, 0, 0, 0, 2, dib.bits(), dib.info(),
                                    DIB_RGB_COLORS),
                  2);
    }
}

// The clip holds for both calls, and pixels an RLE delta skips keep the destination's value
// whatever the raster operation, stretched or not.
TEST(StretchDIBits, ClipAndRleSkippedPixelsKeepTheDestination) {
    GdiSession s(DisplayKind::HiColor, 64, 48);
    // One row of four pixels: index 1, a delta over two pixels, index 1.
    const std::vector<uint8_t> codes = {1, 1, 0, 2, 2, 0, 1, 1, 0, 1};
    test::PackedDib dib = test::make_dib(4, 1, 8, {0x000000, 0x0000FF}, BI_RLE8, codes.size());
    // The DIB was made with room for exactly these codes, so the copy fills its pixel area to the
    // last byte.
    std::memcpy(dib.bits(), codes.data(), codes.size());
    MemoryDc mem(s, PixelFormat::Rgb24, 8, 2);
    mem.surface().fill(0x00FF00);
    ASSERT_NE(StretchDIBits(mem.dc, 0, 0, 8, 2, 0, 0, 4, 1, dib.bits(), dib.info(), DIB_RGB_COLORS,
                            SRCINVERT),
              0);
    for (int x = 0; x < 8; ++x) {
        // Each source pixel is two columns wide. Pixels 0 and 3 are drawn on columns 0, 1, 6 and
        // 7, where 0x00FF00 ^ 0x0000FF is 0x00FFFF; the two skipped ones leave columns 2 to 5
        // green, and both rows look the same.
        uint32_t want = x < 2 || x >= 6 ? 0x00FFFFu : 0x00FF00u;
        EXPECT_EQ(mem.surface().get(x, 0), want) << x;
        EXPECT_EQ(mem.surface().get(x, 1), want) << x;
    }
    mem.surface().fill(0x00FF00);
    // The clip leaves columns 1 to 6 of row 0. With SRCCOPY a skipped pixel that was drawn as
    // table entry 0 would turn black, so the calls below also tell skipping from drawing black.
    IntersectClipRect(mem.dc, 1, 0, 7, 1);
    ASSERT_EQ(
        SetDIBitsToDevice(mem.dc, 0, 0, 4, 1, 0, 0, 0, 1, dib.bits(), dib.info(), DIB_RGB_COLORS),
        1);
    ASSERT_NE(StretchDIBits(mem.dc, 4, 0, 4, 2, 0, 0, 4, 1, dib.bits(), dib.info(), DIB_RGB_COLORS,
                            SRCCOPY),
              0);
    // The first call draws columns 0 and 3 and loses column 0 to the clip; the second draws
    // columns 4 and 7 and loses column 7. So only columns 3 and 4 change, and row 1 lies outside
    // the clip altogether.
    const uint32_t row0[8] = {0x00FF00, 0x00FF00, 0x00FF00, 0x0000FF,
                              0x0000FF, 0x00FF00, 0x00FF00, 0x00FF00};
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(mem.surface().get(x, 0), row0[x]) << x;
        EXPECT_EQ(mem.surface().get(x, 1), 0x00FF00u) << x;
    }
}

// A monochrome DIB onto a monochrome bitmap with the operations that combine with the
// destination, at every start bit of a byte and widths ending anywhere in one: each pixel, the
// last one of the row included, is the code's function of the picture and what was there.
TEST(StretchDIBits, MonochromeOntoMonochromeCombinesEveryPixelWithEveryOperation) {
    GdiSession s(DisplayKind::Svga, 64, 48);
    std::mt19937 rng(5);
    MemoryDc mem(s, PixelFormat::Mono1, 48, 3);
    // Each code carries its truth table in bits 16 to 23, which the check below evaluates
    // directly. An operation can be added here without another change as long as its result
    // doesn't depend on the pattern.
    const DWORD rops[] = {SRCINVERT, SRCAND, SRCPAINT, NOTSRCCOPY, SRCERASE, 0x00990066};
    for (DWORD rop : rops)
        for (int x = 0; x < 9; ++x)
            for (int w : {1, 7, 8, 9, 15, 16, 17, 30}) {
                test::PackedDib dib = test::make_dib(w, 3, 1, {0x000000, 0xFFFFFF});
                for (int row = 0; row < 3; ++row)
                    for (int i = 0; i < w; ++i)
                        test::set_dib_pixel(dib, i, row, rng() & 1);
                // A random background matters because these operations read the destination. The
                // furthest drawn column is 8 + 30 - 1 = 37 of 48, so there are pixels to the right
                // of every width that must stay as they are.
                for (int y = 0; y < 3; ++y)
                    for (int i = 0; i < 48; ++i)
                        mem.surface().set(i, y, rng() & 1);
                Surface before = mem.surface();
                ASSERT_EQ(StretchDIBits(mem.dc, static_cast<short>(x), 0, static_cast<short>(w), 3,
                                        0, 0, static_cast<short>(w), 3, dib.bits(), dib.info(),
                                        DIB_RGB_COLORS, rop),
                          3);
                // Bit (source * 2 + destination) of f is the result. For SRCINVERT f is 0x66,
                // whose low four bits are 0110: equal inputs give 0 and different ones give 1. For
                // 0x99 the bits are 1001, which is the reverse.
                uint8_t f = static_cast<uint8_t>(rop >> 16);
                for (int y = 0; y < 3; ++y)
                    for (int i = 0; i < 48; ++i) {
                        uint32_t d = before.get(i, y);
                        uint32_t want = d;
                        if (i >= x && i < x + w) {
                            // Row y of the surface is the DIB's row 2 - y (bottom-up).
                            const uint8_t* r = dib.bits() + test::dib_row_size(w, 1) * (2 - y);
                            // The leftmost pixel is the highest bit of its byte, so pixel 9 is bit
                            // 6 of byte 1.
                            uint32_t sv = (r[(i - x) / 8] >> (7 - (i - x) % 8)) & 1;
                            // None of these codes reads the pattern.
                            want = (f >> ((sv << 1) | d)) & 1;
                        }
                        ASSERT_EQ(mem.surface().get(i, y), want)
                            << std::hex << rop << std::dec << " x " << x << " w " << w << " at "
                            << i << "," << y;
                    }
            }
}

// StretchDIBits and StretchBlt of the same picture agree pixel for pixel over random destination
// extents of either sign and sources partly off the picture, in every stretch mode where nothing
// shrinks and in COLORONCOLOR where something does (a shrink folds pixels in differently in the
// two), the DIB's source y counted from its bottom row: DIB rows ys .. ys + sh from the bottom are
// bitmap rows from H - ys - sh down.
TEST(StretchDIBits, AgreesWithStretchBltOfTheSamePicture) {
    GdiSession s(DisplayKind::HiColor, 8, 8);
    constexpr int W = 19, H = 13;
    // A colour picture onto a 24-bit bitmap, and a monochrome one onto a monochrome bitmap.
    for (PixelFormat format : {PixelFormat::Rgb24, PixelFormat::Mono1}) {
        const bool mono = format == PixelFormat::Mono1;
        SCOPED_TRACE(mono ? "monochrome" : "24 bits");
        test::PackedDib dib =
            mono ? test::make_dib(W, H, 1, {0x000000, 0xFFFFFF}) : test::make_dib(W, H, 24, {});
        MemoryDc picture(s, format, W, H);
        std::mt19937 rng(8);
        // Fills the DIB and the bitmap with the same picture; row 0 of the DIB goes to the last
        // surface row. Both parts of the comparison rest on this flip.
        for (int row = 0; row < H; ++row)
            for (int x = 0; x < W; ++x) {
                uint32_t c = rng() & (mono ? 1 : 0xFFFFFF);
                test::set_dib_pixel(dib, x, row, c);
                picture.surface().set(x, H - 1 - row, c);
            }
        MemoryDc by_dib(s, format, 37, 23);
        MemoryDc by_blt(s, format, 37, 23);
        // Returns a length from 1 to most with a random sign, never 0. The source extents below
        // take the absolute value, because a negative source extent has a meaning of its own,
        // tested above.
        auto extent = [&](int most) {
            int v = static_cast<int>(rng() % static_cast<uint32_t>(most)) + 1;
            return static_cast<short>(rng() & 1 ? -v : v);
        };
        for (int round = 0; round < 300; ++round) {
            // Modes repeat every three rounds and operations every two, so six rounds go through
            // all pairs of them.
            const short modes[] = {COLORONCOLOR, BLACKONWHITE, WHITEONBLACK};
            SetStretchBltMode(by_dib.dc, modes[round % 3]);
            SetStretchBltMode(by_blt.dc, modes[round % 3]);
            const DWORD rop = round % 2 ? SRCINVERT : SRCCOPY;
            short x = static_cast<short>(rng() % 37), y = static_cast<short>(rng() % 23);
            short w = extent(36), h = extent(22);
            // The source starts from 2 before the picture to beyond it. The subtraction is
            // unsigned and wraps for 0 and 1, and the cast to short turns that into -2 and -1.
            short sx = static_cast<short>(rng() % 23 - 2), ys = static_cast<short>(rng() % 17 - 2);
            short sw = static_cast<short>(std::abs(extent(20)));
            short sh = static_cast<short>(std::abs(extent(14)));
            if (round % 4 == 0) {
                // Pixel for pixel, the painter's own path.
                sw = static_cast<short>(std::abs(w));
                sh = static_cast<short>(std::abs(h));
            }
            // A shrink on either axis is enough to switch both DCs to COLORONCOLOR, the mode in
            // which the two functions are expected to agree while shrinking.
            if (sw > std::abs(w) || sh > std::abs(h)) {
                SetStretchBltMode(by_dib.dc, COLORONCOLOR);
                SetStretchBltMode(by_blt.dc, COLORONCOLOR);
            }
            for (int py = 0; py < 23; ++py)
                for (int px = 0; px < 37; ++px) {
                    // The background uses two colours in an uneven pattern, so that SRCINVERT and
                    // misplaced edges show. Their lowest bits are 1 and 0, which gives the
                    // monochrome bitmap both of its values.
                    uint32_t v = (px * 7 + py * 3) % 5 < 2 ? 0x010203 : 0xFEFDFC;
                    by_dib.surface().set(px, py, mono ? v & 1 : v);
                }
            // Both bitmaps start each round from the same pixels, so a difference belongs to the
            // round that reports it.
            by_blt.surface() = by_dib.surface();
            StretchDIBits(by_dib.dc, x, y, w, h, sx, ys, sw, sh, dib.bits(), dib.info(),
                          DIB_RGB_COLORS, rop);
            // Turns the DIB's source y into a bitmap row. With ys 2 and sh 5 it is 13 - 2 - 5 = 6,
            // and rows 6 to 10 of the bitmap are rows 6 to 2 of the DIB.
            ASSERT_TRUE(StretchBlt(by_blt.dc, x, y, w, h, picture.dc, sx,
                                   static_cast<short>(H - ys - sh), sw, sh, rop));
            for (int py = 0; py < 23; ++py)
                for (int px = 0; px < 37; ++px)
                    ASSERT_EQ(by_dib.surface().get(px, py), by_blt.surface().get(px, py))
                        << "round " << round << ": " << x << "," << y << " " << w << "x" << h
                        << " from " << sx << "," << ys << " " << sw << "x" << sh << " at " << px
                        << "," << py;
        }
    }
}

// A page printed in bands shows the same dither as the page printed whole.
TEST(StretchDIBits, DitheredBandsJoinSeamlessly) {
    GdiSession s(DisplayKind::Svga, 64, 48);
    test::PackedDib dib = test::make_dib(4, 2, 8, {0x202020, 0x606060, 0xA0A0A0, 0xE0E0E0});
    // The two rows hold the four greys in opposite order, so a band that took its rows from the
    // wrong end of the picture would show different shades.
    for (int x = 0; x < 4; ++x) {
        test::set_dib_pixel(dib, x, 0, static_cast<uint32_t>(x));
        test::set_dib_pixel(dib, x, 1, static_cast<uint32_t>(3 - x));
    }
    MemoryDc whole(s, PixelFormat::Mono1, 32, 20);
    whole.context().set_dither_to_mono(true);
    ASSERT_NE(StretchDIBits(whole.dc, 0, 0, 32, 20, 0, 0, 4, 2, dib.bits(), dib.info(),
                            DIB_RGB_COLORS, SRCCOPY),
              0);
    for (int top : {0, 7, 14}) {
        SCOPED_TRACE(top);
        MemoryDc band(s, PixelFormat::Mono1, 32, 7);
        band.context().set_dither_to_mono(true);
        // The shifted origin puts page row top on row 0 of the band. The drawing call is then the
        // very one used for the whole page, and the band's surface cuts out its part.
        band.context().set_origin({0, -top});
        ASSERT_NE(StretchDIBits(band.dc, 0, 0, 32, 20, 0, 0, 4, 2, dib.bits(), dib.info(),
                                DIB_RGB_COLORS, SRCCOPY),
                  0);
        // The bands are 7 rows high, so a dither that started afresh at each band's first row
        // would fall out of step with the page. The last band starts at row 14 and reaches past
        // the page's 20 rows, hence the second condition.
        for (int y = 0; y < 7 && top + y < 20; ++y)
            for (int x = 0; x < 32; ++x)
                ASSERT_EQ(band.surface().get(x, y), whole.surface().get(x, top + y))
                    << x << "," << y;
    }
}

// A colour picture sampled onto a monochrome page at odd positions, around a clipped hole and
// with the page's origin off the surface's corner: every dot is the dither's decision for the
// colour of the picture pixel it samples, at its device position.
TEST(StretchDIBits, DitheredStretchMatchesTheDitherOfEverySampledPixel) {
    GdiSession s(DisplayKind::Svga, 64, 48);
    constexpr int W = 13, H = 9;
    test::PackedDib dib = test::make_dib(W, H, 24, {});
    std::mt19937 rng(21);
    for (int row = 0; row < H; ++row)
        for (int x = 0; x < W; ++x)
            test::set_dib_pixel(dib, x, row, rng() & 0xFFFFFF);
    MemoryDc page(s, PixelFormat::Mono1, 90, 40);
    page.context().set_dither_to_mono(true);
    const Point origin{-5, -3};
    page.context().set_origin(origin);
    SetStretchBltMode(page.dc, COLORONCOLOR);
    // Logical (x, y) lands on surface (x - 5, y - 3).
    const int x = 8, y = 5, w = 61, h = 29;
    // Punches a hole into the middle of the picture. The rectangle is logical, so with the origin
    // at (-5, -3) it lies on surface columns 35 to 41 and rows 9 to 16.
    ExcludeClipRect(page.dc, 40, 12, 47, 20);
    // Dots outside the picture and in the hole must stay 0, which is also the value want starts
    // with.
    page.surface().fill(0);
    ASSERT_EQ(StretchDIBits(page.dc, static_cast<short>(x), static_cast<short>(y), w, h, 0, 0, W, H,
                            dib.bits(), dib.info(), DIB_RGB_COLORS, SRCCOPY),
              H);
    for (int py = 0; py < 40; ++py)
        for (int px = 0; px < 90; ++px) {
            const int lx = px - origin.x, ly = py - origin.y; // logical, device = surface - origin
            bool inside = lx >= x && lx < x + w && ly >= y && ly < y + h &&
                          !(lx >= 40 && lx < 47 && ly >= 12 && ly < 20);
            uint32_t want = 0;
            if (inside) {
                // The picture pixel is the rounded-down share of the way through the destination:
                // 30 columns in, 30 * 13 / 61 is 6. Since 61 isn't a multiple of 13, the columns
                // come out with unequal widths.
                int sx = (lx - x) * W / w, sy = (ly - y) * H / h;
                uint32_t colour = test::dib_value(dib, sx, H - 1 - sy);
                // The dither is looked up at the position relative to the origin and not at the
                // surface position. This is the same rule that lets separate bands join.
                want = dither_white(colour_intensity(colour), px - origin.x, py - origin.y);
            }
            ASSERT_EQ(page.surface().get(px, py), want) << px << "," << py;
        }
}

// Every bit count with both headers makes a bitmap of the DC's format showing the DIB's colours.
TEST(CreateDIBitmap, CoreAndWindowsHeadersOfEveryBitCount) {
    GdiSession s(DisplayKind::HiColor, 64, 48);
    // The DC serves only to give the new bitmap its format, so a single pixel is enough.
    MemoryDc mem(s, PixelFormat::Rgb24, 1, 1);
    std::mt19937 rng(11);
    for (bool core : {false, true}) {
        for (int bits : {1, 4, 8, 24}) {
            SCOPED_TRACE(std::string(core ? "core " : "windows ") + std::to_string(bits));
            std::vector<uint32_t> table;
            for (int i = 0; bits <= 8 && i < (1 << bits); ++i)
                table.push_back(rng() & 0xFFFFFF);
            test::PackedDib dib = test::make_dib(13, 5, bits, table);
            // Keeps the expected colours as they are set, bottom row first, 13 to a row. For the
            // table formats it stores the colour and not the index.
            std::vector<uint32_t> values;
            for (int row = 0; row < 5; ++row)
                for (int x = 0; x < 13; ++x) {
                    uint32_t v = rng() & (bits == 24 ? 0xFFFFFF : (1u << bits) - 1);
                    test::set_dib_pixel(dib, x, row, v);
                    values.push_back(bits == 24 ? v : table[v]);
                }
            std::vector<uint8_t> packed;
            if (core) {
                // Builds the same picture with a 12-byte core header. Only the header and the
                // table differ: the entries lose their fourth byte, while the pixel rows are taken
                // over unchanged.
                BITMAPCOREHEADER ch{12, 13, 5, 1, static_cast<WORD>(bits)};
                packed.assign(reinterpret_cast<uint8_t*>(&ch),
                              reinterpret_cast<uint8_t*>(&ch) + 12);
                for (uint32_t c : table) {
                    packed.push_back(static_cast<uint8_t>(c));
                    packed.push_back(static_cast<uint8_t>(c >> 8));
                    packed.push_back(static_cast<uint8_t>(c >> 16));
                }
                packed.insert(packed.end(), dib.bits(), dib.bytes.data() + dib.bytes.size());
            } else {
                packed = dib.bytes;
            }
            // The pixels follow the table directly. At 4 bits they begin at 12 + 48 = 60 with a
            // core header and at 40 + 64 = 104 with a Windows header.
            size_t offset = core ? 12 + 3 * table.size() : 40 + 4 * table.size();
            const auto* info = reinterpret_cast<const BITMAPINFO*>(packed.data());
            HBITMAP bitmap =
                CreateDIBitmap(mem.dc, reinterpret_cast<const BITMAPINFOHEADER*>(packed.data()),
                               CBM_INIT, packed.data() + offset, info, DIB_RGB_COLORS);
            ASSERT_NE(bitmap, 0);
            auto* object = s.session().handles().find_as<BitmapObject>(bitmap);
            ASSERT_EQ(object->format(), PixelFormat::Rgb24);
            for (int row = 0; row < 5; ++row)
                for (int x = 0; x < 13; ++x)
                    ASSERT_EQ(object->surface().get(x, 4 - row), values[size_t(row) * 13 + x]);
            EXPECT_TRUE(DeleteObject(bitmap));

            // Without CBM_INIT neither bits nor colours are passed, so the bitmap takes just its
            // size from the header, and that must work for a core header as well.
            HBITMAP blank =
                CreateDIBitmap(mem.dc, reinterpret_cast<const BITMAPINFOHEADER*>(packed.data()), 0,
                               nullptr, nullptr, DIB_RGB_COLORS);
            ASSERT_NE(blank, 0);
            EXPECT_EQ(s.session().handles().find_as<BitmapObject>(blank)->width(), 13);
            EXPECT_TRUE(DeleteObject(blank));
        }
    }
}

// On a palette device a DIB's colours go through the selected palette: each to the system
// entry where its nearest logical colour was realised; DIB_PAL_COLORS names logical entries.
TEST(SetDIBits, ColourTablesMapThroughTheSelectedPalette) {
    GdiSession s(DisplayKind::Svga, 64, 48);
    // LOGPALETTE declares a single entry and the others follow it in memory, so the block is
    // allocated by size and the later entries are reached through a pointer to the first.
    std::vector<uint8_t> block(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY));
    auto* log = reinterpret_cast<LOGPALETTE*>(block.data());
    log->palVersion = 0x300;
    log->palNumEntries = 3;
    log->palPalEntry[0] = {10, 200, 30, 0};
    (&log->palPalEntry[0])[1] = {250, 120, 5, 0};
    (&log->palPalEntry[0])[2] = {40, 40, 220, 0};
    HPALETTE palette = CreatePalette(log);
    ASSERT_NE(palette, 0);
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    // The order matters: the palette must be selected before RealizePalette can place it, and its
    // mapping is read only after that.
    HPALETTE old = SelectPalette(screen, palette, FALSE);
    RealizePalette(screen);
    // mapping[i] is the system palette index where logical entry i was placed. It is a reference
    // into the palette object, so it is valid only until the palette is deleted at the end.
    const std::vector<uint8_t>& mapping =
        s.session().handles().find_as<PaletteObject>(palette)->mapping();
    ASSERT_EQ(mapping.size(), 3u);

    MemoryDc mem(s, PixelFormat::Index8, 3, 1);
    // Near, not equal, colours: each still lands on its logical entry.
    test::PackedDib dib = test::make_dib(3, 1, 8, {0, 0, 0});
    // The table is declared as three entries long, so only those take part in the mapping.
    dib.header().biClrUsed = 3;
    uint8_t* e = dib.bytes.data() + 40;
    std::memcpy(e, "\xda\x2a\x26\x00\x1e\xc6\x0c\x00\x06\x78\xf6\x00", 12);
    for (int x = 0; x < 3; ++x)
        test::set_dib_pixel(dib, x, 0, static_cast<uint32_t>(x));
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 3, 1);
    ASSERT_EQ(SetDIBits(screen, bitmap, 0, 1, dib.bits(), dib.info(), DIB_RGB_COLORS), 1);
    auto* object = s.session().handles().find_as<BitmapObject>(bitmap);
    // The three pixels belong to logical entries 2, 0 and 1. The order is shuffled on purpose of
    // the check: passing the pixel's own index through, or mapping by position, would fail.
    EXPECT_EQ(object->surface().get(0, 0), mapping[2]);
    EXPECT_EQ(object->surface().get(1, 0), mapping[0]);
    EXPECT_EQ(object->surface().get(2, 0), mapping[1]);

    // DIB_PAL_COLORS: the table holds indices 2, 1, 0 of the logical palette.
    std::vector<uint8_t> pal_info(40 + 6);
    // The header is reused, but a DIB_PAL_COLORS table consists of 16-bit indices, so three
    // entries take 6 bytes and not 12.
    std::memcpy(pal_info.data(), dib.bytes.data(), 40);
    const uint16_t indices[3] = {2, 1, 0};
    std::memcpy(pal_info.data() + 40, indices, 6);
    ASSERT_EQ(SetDIBits(screen, bitmap, 0, 1, dib.bits(),
                        reinterpret_cast<const BITMAPINFO*>(pal_info.data()), DIB_PAL_COLORS),
              1);
    // Pixel 0 reads index 2 from the table, pixel 1 reads 1 and pixel 2 reads 0. The colours of
    // the first DIB play no part here.
    EXPECT_EQ(object->surface().get(0, 0), mapping[2]);
    EXPECT_EQ(object->surface().get(1, 0), mapping[1]);
    EXPECT_EQ(object->surface().get(2, 0), mapping[0]);

    // GetDIBits through the realised palette gives its colours as the table.
    test::PackedDib out = test::make_dib(3, 1, 8, std::vector<uint32_t>(256));
    out.header().biClrUsed = 0;
    ASSERT_EQ(GetDIBits(screen, bitmap, 0, 1, out.bits(), out.info(), DIB_RGB_COLORS), 1);
    // These are the exact palette colours, not the near ones that were set at first: entry 2 is
    // (40, 40, 220), or 0x2828DC. The order is 2, 1, 0 because the DIB_PAL_COLORS call wrote the
    // bitmap last.
    EXPECT_EQ(table_rgb(out, test::dib_value(out, 0, 0)), 0x2828DCu);
    EXPECT_EQ(table_rgb(out, test::dib_value(out, 1, 0)), 0xFA7805u);
    EXPECT_EQ(table_rgb(out, test::dib_value(out, 2, 0)), 0x0AC81Eu);

    // DIB_PAL_COLORS out: indices of the logical palette, never past its three entries; and a
    // table of fewer entries than the bit count allows is written no further.
    std::vector<uint8_t> indices_out(40 + 512 + 4, 0xEE);
    // Leaves room for 256 indices of two bytes after the header, which still says that the whole
    // table is wanted.
    std::memcpy(indices_out.data(), out.bytes.data(), 40);
    auto* indices_info = reinterpret_cast<BITMAPINFO*>(indices_out.data());
    // Three 8-bit pixels make a row of four bytes with the padding.
    uint8_t pixels[4] = {};
    ASSERT_EQ(GetDIBits(screen, bitmap, 0, 1, pixels, indices_info, DIB_PAL_COLORS), 1);
    for (int x = 0; x < 3; ++x)
        EXPECT_LT(pixels[x], 3) << x;
    EXPECT_EQ(pixels[0], 2);
    std::vector<uint8_t> short_table(40 + 4 * 20 + 4, 0xEE);
    std::memcpy(short_table.data(), out.bytes.data(), 40);
    // Declares just 20 entries for an 8-bit DIB, so the table ends after 80 bytes.
    reinterpret_cast<BITMAPINFOHEADER*>(short_table.data())->biClrUsed = 20;
    ASSERT_EQ(GetDIBits(screen, bitmap, 0, 1, pixels,
                        reinterpret_cast<BITMAPINFO*>(short_table.data()), DIB_RGB_COLORS),
              1);
    // The first byte behind the 20 entries must keep its fill, and the pixels may name only
    // entries that exist.
    EXPECT_EQ(short_table[40 + 80], 0xEE);
    for (int x = 0; x < 3; ++x)
        EXPECT_LT(pixels[x], 20) << x;

    EXPECT_TRUE(DeleteObject(bitmap));
    // The former palette is selected again first, so that the test's palette is out of the DC by
    // the time it is deleted.
    SelectPalette(screen, old, FALSE);
    DeleteDC(screen);
    EXPECT_TRUE(DeleteObject(palette));
}

// Bitmap resources come with their length: a packed DIB cut short makes a bitmap of what
// arrived, read from a buffer of exactly that size.
TEST(CreateDIBitmap, PackedResourcesAreReadWithinTheirLength) {
    GdiSession s(DisplayKind::HiColor, 64, 48);
    MemoryDc mem(s, PixelFormat::Rgb24, 1, 1);
    test::PackedDib dib = test::make_dib(3, 4, 8, {0x112233, 0x445566});
    for (int row = 0; row < 4; ++row)
        for (int x = 0; x < 3; ++x)
            test::set_dib_pixel(dib, x, row, (row + x) & 1);
    for (size_t cut : {size_t{0}, size_t{4}, size_t{9}}) {
        SCOPED_TRACE(cut);
        size_t size = dib.bytes.size() - cut;
        // A heap block of exactly the cut size, so that a read past the resource's length leaves
        // the block and a sanitizer can see it.
        auto exact = std::make_unique<uint8_t[]>(size);
        std::memcpy(exact.get(), dib.bytes.data(), size);
        HBITMAP bitmap = create_bitmap_from_packed_dib(mem.context(),
                                                       std::span<const uint8_t>(exact.get(), size));
        ASSERT_NE(bitmap, 0);
        const Surface& got = s.session().handles().find_as<BitmapObject>(bitmap)->surface();
        // A row takes 4 bytes, and a row that is cut at all counts as lost: a cut of 9 gives (9 +
        // 3) / 4 = 3 lost rows and 1 whole one. The end of the data is the top of the picture, so
        // the upper rows are the ones that come out as 0.
        int whole_rows = 4 - static_cast<int>((cut + 3) / 4);
        for (int row = 0; row < 4; ++row)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(got.get(x, 3 - row),
                          row < whole_rows ? ((row + x) & 1 ? 0x445566u : 0x112233u) : 0u);
        DeleteObject(bitmap);
    }
    // 44 bytes hold the header and one of the two table entries. With the table itself incomplete
    // no bitmap is made.
    EXPECT_EQ(
        create_bitmap_from_packed_dib(mem.context(), std::span<const uint8_t>(dib.bytes).first(44)),
        0);
}

// A screen capture converts through a copy of the system palette, selected and realised: the
// DIB's colours are exactly the screen's, and it goes back onto the screen unchanged.
TEST(GetDIBits, ThroughACopyOfTheSystemPaletteTheColoursAreTheScreens) {
    GdiSession s(DisplayKind::Svga, 64, 48);
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 8);
    HGDIOBJ old_bitmap = SelectObject(memory, bitmap);
    // The pixels are written straight into the bitmap's surface as palette indices, so no colour
    // mapping has a say in what the capture holds.
    Surface& pixels = s.session().handles().find_as<BitmapObject>(bitmap)->surface();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 40; ++x)
            pixels.set(x, y, static_cast<uint32_t>((x * 7 + y * 31) & 0xFF));
    // The bitmap is taken out of the memory DC before GetDIBits and CreateDIBitmap use the screen
    // DC with it.
    SelectObject(memory, old_bitmap);

    std::vector<uint8_t> block(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
    auto* log = reinterpret_cast<LOGPALETTE*>(block.data());
    log->palVersion = 0x300;
    log->palNumEntries = 256;
    ASSERT_EQ(GetSystemPaletteEntries(screen, 0, 256, log->palPalEntry), 256);
    HPALETTE palette = CreatePalette(log);
    HPALETTE old = SelectPalette(screen, palette, FALSE);
    RealizePalette(screen);

    test::PackedDib dib = test::make_dib(40, 8, 8, std::vector<uint32_t>(256));
    dib.header().biClrUsed = 0;
    ASSERT_EQ(GetDIBits(screen, bitmap, 0, 8, dib.bits(), dib.info(), DIB_RGB_COLORS), 8);
    std::span<const Rgb> system = s.display().system_palette().colors();
    // Compares colours through the table, not index with index, so the table may be in any order
    // as long as each pixel shows the screen's colour.
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(table_rgb(dib, test::dib_value(dib, x, row)),
                      rgb_to_888(system[pixels.get(x, 7 - row)]))
                << x << "," << row;

    HBITMAP back =
        CreateDIBitmap(screen, &dib.header(), CBM_INIT, dib.bits(), dib.info(), DIB_RGB_COLORS);
    ASSERT_NE(back, 0);
    const Surface& again = s.session().handles().find_as<BitmapObject>(back)->surface();
    // The way back is also compared by colour: the system palette can hold the same colour twice,
    // and then the new bitmap may name the other entry.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(rgb_to_888(system[again.get(x, y)]), rgb_to_888(system[pixels.get(x, y)]))
                << x << "," << y;

    SelectPalette(screen, old, FALSE);
    EXPECT_TRUE(DeleteObject(back));
    EXPECT_TRUE(DeleteObject(palette));
    EXPECT_TRUE(DeleteObject(bitmap));
    DeleteDC(memory);
    DeleteDC(screen);
}

// An 8-bit picture of the screen set back onto it through a palette that holds the static
// colours and 236 others, realised in the foreground: every table colour lands on its own
// index, so the screen comes back index for index; through the default palette, the colours of
// the unrealised entries (black) take the static black's index.
TEST(SetDIBitsToDevice, AScreenPictureComesBackIndexForIndexThroughItsPalette) {
    for (bool identity : {true, false}) {
        SCOPED_TRACE(identity ? "identity palette" : "default palette");
        // A new session for each pass, so the palette realised in the first can't influence the
        // second. The screen has 32 x 8 = 256 pixels, one for every index.
        GdiSession s(DisplayKind::Svga, 32, 8);
        HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        HPALETTE palette = 0, old_palette = 0;
        if (identity) {
            std::vector<uint8_t> block(4 + 256 * sizeof(PALETTEENTRY));
            auto* log = reinterpret_cast<LOGPALETTE*>(block.data());
            log->palVersion = 0x300;
            log->palNumEntries = 256;
            ASSERT_EQ(GetSystemPaletteEntries(screen, 0, 256, log->palPalEntry), 256u);
            // Entries 0 to 9 and 246 to 255 keep the static colours just read. The 236 between
            // them get colours of their own with the index as red, since equal colours could not
            // come back to their own index.
            for (int i = 10; i < 246; ++i)
                log->palPalEntry[i] = {static_cast<BYTE>(i), 3, 5, 0};
            palette = CreatePalette(log);
            old_palette = SelectPalette(screen, palette, FALSE);
            // The result is the number of entries placed: 256 less the 20 static ones.
            ASSERT_EQ(RealizePalette(screen), 236u);
        }
        Surface& pixels = s.display().surface();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 32; ++x)
                pixels.set(x, y, static_cast<uint32_t>((y * 32 + x) & 0xFF));
        // A copy, because pixels is a reference to the live screen, which is overwritten below.
        const Surface before = pixels;
        HDC mem = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 32, 8);
        HGDIOBJ old = SelectObject(mem, bitmap);
        // Takes the picture off the screen into a bitmap, which is then deselected and read with
        // GetDIBits, the way a screen capture works.
        ASSERT_TRUE(BitBlt(mem, 0, 0, 32, 8, screen, 0, 0, SRCCOPY));
        SelectObject(mem, old);
        test::PackedDib dib = test::make_dib(32, 8, 8, std::vector<uint32_t>(256, 0));
        ASSERT_EQ(GetDIBits(screen, bitmap, 0, 8, dib.bits(), dib.info(), DIB_RGB_COLORS), 8);
        // Wipes the screen with one index, so pixels that the next call fails to draw don't pass
        // as restored.
        pixels.fill(7);
        ASSERT_EQ(SetDIBitsToDevice(screen, 0, 0, 32, 8, 0, 0, 0, 8, dib.bits(), dib.info(),
                                    DIB_RGB_COLORS),
                  8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 32; ++x) {
                uint32_t was = before.get(x, y);
                // With the default palette, entries 10 to 245 were never filled and read back as
                // black. Black maps to index 0, so the original index is lost for these and kept
                // for the static ones.
                bool unrealised = !identity && was >= 10 && was < 246;
                ASSERT_EQ(pixels.get(x, y), unrealised ? 0u : was) << x << "," << y;
            }
        DeleteObject(bitmap);
        DeleteDC(mem);
        if (palette) {
            SelectPalette(screen, old_palette, FALSE);
            DeleteObject(palette);
        }
        DeleteDC(screen);
    }
}

// A whole colour table mapped at once gives what each colour gives alone: exact palette
// colours (duplicates take their first entry), near ones and far ones.
TEST(DcColourTarget, ATableMappedAtOnceMatchesColourByColour) {
    GdiSession s(DisplayKind::Svga, 16, 16);
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    std::mt19937 rng(21);
    std::vector<uint8_t> block(4 + 100 * sizeof(PALETTEENTRY));
    auto* log = reinterpret_cast<LOGPALETTE*>(block.data());
    log->palVersion = 0x300;
    log->palNumEntries = 100;
    // The second half of the palette repeats its first seven entries, which gives the duplicates.
    // In the first half blue is the index, so those 50 entries differ from one another.
    for (int i = 0; i < 100; ++i)
        log->palPalEntry[i] =
            i >= 50 ? log->palPalEntry[i % 7]
                    : PALETTEENTRY{static_cast<BYTE>(rng()), static_cast<BYTE>(rng() & 0xF0),
                                   static_cast<BYTE>(i), 0};
    HPALETTE palette = CreatePalette(log);
    HPALETTE old = SelectPalette(screen, palette, FALSE);
    RealizePalette(screen);
    std::vector<uint32_t> colours;
    // Three colours for each entry: the entry itself, its neighbour with the lowest bit of red
    // flipped, and a random one that will mostly be far from any entry.
    for (int i = 0; i < 100; ++i) {
        const PALETTEENTRY& e = log->palPalEntry[i];
        uint32_t c = (uint32_t{e.peRed} << 16) | (uint32_t{e.peGreen} << 8) | e.peBlue;
        colours.push_back(c);
        colours.push_back(c ^ 0x010000);
        colours.push_back(rng() & 0xFFFFFF);
    }
    DcColourTarget target(find_device_context(s.session(), screen), s.session(),
                          PixelFormat::Index8);
    std::vector<uint32_t> batch(colours.size());
    target.device_values(colours.data(), batch.data(), colours.size());
    // The single lookup is the reference here. Both use the same target, so the realised palette
    // is the same for them.
    for (size_t i = 0; i < colours.size(); ++i)
        ASSERT_EQ(batch[i], target.device_value(colours[i])) << std::hex << colours[i];
    SelectPalette(screen, old, FALSE);
    DeleteObject(palette);
    DeleteDC(screen);
}

// Through the default palette every colour goes to the nearest static colour; a table mapped at
// once gives that too, for a second table after a first, and again once the statics are gone.
TEST(DcColourTarget, TablesThroughTheDefaultPaletteFollowTheStaticColours) {
    GdiSession s(DisplayKind::Svga, 16, 16);
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    std::mt19937 rng(5);
    // Each call draws 256 further colours from the shared generator, so the two tables differ.
    auto table = [&] {
        std::vector<uint32_t> colours;
        for (int i = 0; i < 256; ++i)
            colours.push_back(rng() & 0xFFFFFF);
        return colours;
    };
    const std::vector<uint32_t> first = table(), second = table();
    // One target serves all the tables below, across the changes of the system palette use.
    // Whatever it keeps from one table must not show in the results of the next.
    DcColourTarget target(find_device_context(s.session(), screen), s.session(),
                          PixelFormat::Index8);
    // Maps a table at once, checks it against the single lookups and returns it, so that results
    // from before and after a change can be compared.
    auto mapped = [&](const std::vector<uint32_t>& colours) {
        std::vector<uint32_t> batch(colours.size());
        target.device_values(colours.data(), batch.data(), colours.size());
        for (size_t i = 0; i < colours.size(); ++i)
            EXPECT_EQ(batch[i], target.device_value(colours[i])) << std::hex << colours[i];
        return batch;
    };
    const std::vector<uint32_t> with_statics = mapped(first);
    mapped(second);
    // The call returns the former setting, which also proves that the session started with the
    // static colours in place.
    ASSERT_EQ(SetSystemPaletteUse(screen, SYSPAL_NOSTATIC), static_cast<UINT>(SYSPAL_STATIC));
    const std::vector<uint32_t> without = mapped(first);
    EXPECT_NE(without, with_statics);
    // Without the static colours just the first and the last entry are left to choose from, so
    // every colour must map to 0 or 255.
    for (uint32_t v : without)
        EXPECT_TRUE(v == 0 || v == 255) << v;
    SetSystemPaletteUse(screen, SYSPAL_STATIC);
    // After the switch back the first table must give its first result again, and not one
    // remembered from the time without static colours.
    EXPECT_EQ(mapped(first), with_statics);
    DeleteDC(screen);
}

// Handles of the wrong kind, a missing bitmap, header or bits, a band outside the picture and
// extreme extents: each call fails with 0 or clips, and nothing outside the picture changes.
TEST(DibFunctions, BadHandlesAndExtentsFailOrClip) {
    GdiSession s(DisplayKind::Svga, 32, 16);
    test::PackedDib dib = test::make_dib(4, 4, 8, std::vector<uint32_t>(256, 0xFF0000));
    // Four rows of four 8-bit pixels are 16 bytes with no padding, and each pixel names entry 1.
    std::memset(dib.bits(), 1, 16);
    MemoryDc mem(s, PixelFormat::Index8, 8, 8);
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 4);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    ASSERT_NE(bitmap, 0);
    BITMAPINFO* info = dib.info();
    void* bits = dib.bits();
    // The entries are lambdas without captures, which convert to plain function pointers. They
    // therefore receive the handles and buffers as arguments, and those that return a bitmap
    // handle must declare short to fit the pointer's type.
    struct Call {
        const char* what;
        short (*call)(HDC, HBITMAP, HPEN, BITMAPINFO*, void*);
    } calls[] = {
        {"GetDIBits with a pen for the bitmap",
         [](HDC dc, HBITMAP, HPEN p, BITMAPINFO* i, void* b) {
             return GetDIBits(dc, p, 0, 4, b, i, DIB_RGB_COLORS);
         }},
        {"GetDIBits without a bitmap",
         [](HDC dc, HBITMAP, HPEN, BITMAPINFO* i, void* b) {
             return GetDIBits(dc, 0, 0, 4, b, i, DIB_RGB_COLORS);
         }},
        {"GetDIBits with a pen for the DC",
         [](HDC, HBITMAP bm, HPEN p, BITMAPINFO* i, void* b) {
             return GetDIBits(p, bm, 0, 4, b, i, DIB_RGB_COLORS);
         }},
        {"GetDIBits without a header",
         [](HDC dc, HBITMAP bm, HPEN, BITMAPINFO*, void* b) {
             return GetDIBits(dc, bm, 0, 4, b, nullptr, DIB_RGB_COLORS);
         }},
        {"GetDIBits from past the last row",
         [](HDC dc, HBITMAP bm, HPEN, BITMAPINFO* i, void* b) {
             return GetDIBits(dc, bm, 4, 4, b, i, DIB_RGB_COLORS);
         }},
        {"SetDIBits onto a DC's handle",
         [](HDC dc, HBITMAP, HPEN, BITMAPINFO* i, void* b) {
             return SetDIBits(dc, static_cast<HBITMAP>(dc), 0, 4, b, i, DIB_RGB_COLORS);
         }},
        {"SetDIBits without bits",
         [](HDC dc, HBITMAP bm, HPEN, BITMAPINFO* i, void*) {
             return SetDIBits(dc, bm, 0, 4, nullptr, i, DIB_RGB_COLORS);
         }},
        {"SetDIBits with an unknown colour use",
         [](HDC dc, HBITMAP bm, HPEN, BITMAPINFO* i, void* b) {
             return SetDIBits(dc, bm, 0, 4, b, i, 7);
         }},
        {"SetDIBitsToDevice onto a pen",
         [](HDC, HBITMAP, HPEN p, BITMAPINFO* i, void* b) {
             return SetDIBitsToDevice(p, 0, 0, 4, 4, 0, 0, 0, 4, b, i, DIB_RGB_COLORS);
         }},
        {"SetDIBitsToDevice without bits",
         [](HDC dc, HBITMAP, HPEN, BITMAPINFO* i, void*) {
             return SetDIBitsToDevice(dc, 0, 0, 4, 4, 0, 0, 0, 4, nullptr, i, DIB_RGB_COLORS);
         }},
        {"StretchDIBits without a header",
         [](HDC dc, HBITMAP, HPEN, BITMAPINFO*, void* b) {
             return StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 4, 4, b, nullptr, DIB_RGB_COLORS, SRCCOPY);
         }},
        {"StretchDIBits onto a stale DC",
         [](HDC, HBITMAP, HPEN, BITMAPINFO* i, void* b) {
             // The handle is made and deleted on the spot, so it once named a real DC, unlike a
             // number that was never handed out.
             HDC gone = CreateCompatibleDC(0);
             DeleteDC(gone);
             return StretchDIBits(gone, 0, 0, 4, 4, 0, 0, 4, 4, b, i, DIB_RGB_COLORS, SRCCOPY);
         }},
        {"CreateDIBitmap onto a pen",
         [](HDC, HBITMAP, HPEN p, BITMAPINFO* i, void* b) -> short {
             return CreateDIBitmap(p, &i->bmiHeader, CBM_INIT, b, i, DIB_RGB_COLORS);
         }},
        {"CreateDIBitmap without a header",
         [](HDC dc, HBITMAP, HPEN, BITMAPINFO* i, void* b) -> short {
             return CreateDIBitmap(dc, nullptr, CBM_INIT, b, i, DIB_RGB_COLORS);
         }},
    };
    mem.surface().fill(9);
    for (const Call& c : calls) {
        SCOPED_TRACE(c.what);
        // The surface is checked after each call as well as the result, since a call could report
        // failure and still have drawn.
        EXPECT_EQ(c.call(mem.dc, bitmap, pen, info, bits), 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(mem.surface().get(x, y), 9u);
    }

    // Extreme positions and extents clip to the surface: only the picture's pixels change.
    const short extremes[] = {-32768, -32767, -4, -1, 1, 3, 4, 32767};
    // Tries all 64 pairs of position and width, including those whose sum or negation doesn't fit
    // in 16 bits, such as -(-32768).
    for (short x : extremes)
        for (short cx : extremes) {
            mem.surface().fill(9);
            StretchDIBits(mem.dc, x, 2, cx, 4, 0, 0, 4, 4, bits, info, DIB_RGB_COLORS, SRCCOPY);
            // The position also serves as source x, so a start far outside the picture is tried on
            // the source side too. This call covers rows 0 and 1, the stretch above it rows 2 to
            // 5.
            SetDIBitsToDevice(mem.dc, x, 0, cx, 2, x, 0, 0, 4, bits, info, DIB_RGB_COLORS);
            // The two calls cover rows 0 to 5 at most.
            for (int py = 6; py < 8; ++py)
                for (int px = 0; px < 8; ++px)
                    ASSERT_EQ(mem.surface().get(px, py), 9u) << x << " " << cx << " at " << px;
        }
    DeleteObject(pen);
    DeleteObject(bitmap);
    DeleteDC(screen);
}

// Headers outside the formats of the DIB functions, and RLE data built to overrun, replayed
// from the malformed-input folder: each is refused (0, nothing drawn) or drawn inside the
// picture's rectangle only, from a buffer of exactly the file's size.
TEST(DibFunctions, MalformedInputsAreRefusedOrDrawnInsideThePicture) {
    GdiSession s(DisplayKind::HiColor, 64, 48);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(test::malformed_dir())) {
        if (entry.path().extension() != ".hex")
            continue;
        ++files;
        SCOPED_TRACE(entry.path().filename().string());
        std::vector<uint8_t> bytes = test::read_hex_file(entry.path());
        ASSERT_GE(bytes.size(), 12u);
        // An exact copy on the heap, so that reading past the file's end is a read past the block.
        auto buffer = std::make_unique<uint8_t[]>(bytes.size());
        std::memcpy(buffer.get(), bytes.data(), bytes.size());
        const auto* info = reinterpret_cast<const BITMAPINFO*>(buffer.get());
        const std::string name = entry.path().stem().string();
        // The file's name decides the expected outcome: a stem beginning with dib_, or this one
        // RLE case, must be refused, and the other files must draw. A new input has to be named
        // accordingly.
        const bool refused = name.rfind("dib_", 0) == 0 || name == "rle8_no_size_image";
        // The header is copied out with zeros behind it, because a file may be as short as 12
        // bytes.
        BITMAPINFOHEADER h{};
        std::memcpy(&h, bytes.data(), std::min(bytes.size(), sizeof h));
        const int width = h.biWidth, height = h.biHeight;
        // For the files that draw, the pixels follow a table of biClrUsed entries, so such a file
        // must state its count. For refused ones any place inside the buffer will do, and 12 bytes
        // are known to be there.
        const uint8_t* bits = buffer.get() + (refused ? 12 : 40 + 4 * size_t{h.biClrUsed});

        MemoryDc mem(s, PixelFormat::Rgb24, 80, 16);
        mem.surface().fill(0x123456);
        // Refused files are offered all 11 rows from row 5 down to the surface's end, so that
        // anything drawn by mistake has room to show.
        int rows = refused ? 11 : height;
        int lines =
            SetDIBitsToDevice(mem.dc, 10, 5, 70, rows, 0, 0, 0, rows, bits, info, DIB_RGB_COLORS);
        int stretched = StretchDIBits(mem.dc, 10, 5, refused ? 3 : width * 2, refused ? 3 : height,
                                      0, 0, refused ? 3 : width, refused ? 3 : height, bits, info,
                                      DIB_RGB_COLORS, SRCCOPY);
        HBITMAP made = CreateDIBitmap(mem.dc, reinterpret_cast<const BITMAPINFOHEADER*>(info),
                                      CBM_INIT, bits, info, DIB_RGB_COLORS);
        if (refused) {
            EXPECT_EQ(lines, 0);
            EXPECT_EQ(stretched, 0);
            EXPECT_EQ(made, 0);
        } else {
            EXPECT_GT(lines, 0);
            EXPECT_NE(made, 0);
            DeleteObject(made);
        }
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 80; ++x) {
                // The widest permitted area is that of the stretch, at twice the picture's width.
                // SetDIBitsToDevice asks for 70 columns and must stop at the picture's own.
                bool inside = !refused && x >= 10 && x < 10 + 2 * width && y >= 5 && y < 5 + height;
                if (!inside) {
                    ASSERT_EQ(mem.surface().get(x, y), 0x123456u) << x << "," << y;
                }
            }
    }
    // The floor makes the test fail if the folder is empty or most of its files go missing.
    EXPECT_GE(files, 20);
}

// A packed DIB in a global block that holds fewer pixel bytes than its header claims, as another
// program's clipboard DIB may: 100x100 at 8 bits with 10 bytes of pixels. Uncompressed, every
// function fails and draws nothing; an RLE stream is read to the block's end and draws the rows
// it holds. The sanitizers see any read past the block.
TEST(DibFunctions, PixelsAreNeverReadPastTheirGlobalBlock) {
    GdiSession s(DisplayKind::Svga, 32, 16);
    struct Case {
        const char* what;
        uint32_t compression;
        std::vector<uint8_t> pixels;
        // In the RLE case the runs are 4, 2 and 6 pixels of index 7 with line ends between them,
        // and the stream stops without an end code. That gives the rows {4, 2, 6}.
        std::vector<int> drawn; // pixels drawn in each row from the bottom; empty: the call fails
    } cases[] = {
        {"uncompressed", BI_RGB, std::vector<uint8_t>(10, 7), {}},
        {"RLE8 whose size overstates the block",
         BI_RLE8,
         {4, 7, 0, 0, 2, 7, 0, 0, 6, 7},
         {4, 2, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::PackedDib dib = test::make_dib(100, 100, 8, std::vector<uint32_t>(256, 0xFFFFFF),
                                             c.compression, c.pixels.size());
        std::memcpy(dib.bits(), c.pixels.data(), c.pixels.size());
        // The claim is 100 x 100 = 10000 bytes in both cases: an RLE header states it here, while
        // for an uncompressed picture it follows from the extents and the size may be 0.
        dib.header().biSizeImage = c.compression == BI_RGB ? 0 : 10000;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(dib.bytes.size()));
        auto* packed = static_cast<uint8_t*>(GlobalLock(block));
        std::memcpy(packed, dib.bytes.data(), dib.bytes.size());
        auto* info = reinterpret_cast<BITMAPINFO*>(packed);
        // The pixels begin after the 40-byte header and 256 table entries of 4 bytes. They point
        // into the locked block, from which the functions can learn where the memory ends.
        const uint8_t* bits = packed + 40 + 1024;

        MemoryDc mem(s, PixelFormat::Index8, 100, 100);
        HBITMAP target = CreateBitmap(100, 100, 1, 8, nullptr);
        Surface& target_surface = s.session().handles().find_as<BitmapObject>(target)->surface();
        // Asks only whether a pixel differs from the background, so it works for any format and
        // colour mapping. Row 0 of drawn is the bottom row, hence 99 - y.
        auto expect_drawn = [&](const Surface& surface, uint32_t background) {
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 100; ++x) {
                    size_t row = static_cast<size_t>(99 - y);
                    bool drawn = row < c.drawn.size() && x < c.drawn[row];
                    ASSERT_EQ(surface.get(x, y) == background, !drawn) << x << "," << y;
                }
        };
        struct Call {
            const char* name;
            std::function<int()> call;
        } calls[] = {
            {"StretchDIBits",
             [&] {
                 return StretchDIBits(mem.dc, 0, 0, 100, 100, 0, 0, 100, 100, bits, info,
                                      DIB_RGB_COLORS, SRCCOPY);
             }},
            {"SetDIBitsToDevice",
             [&] {
                 return SetDIBitsToDevice(mem.dc, 0, 0, 100, 100, 0, 0, 0, 100, bits, info,
                                          DIB_RGB_COLORS);
             }},
            {"SetDIBits",
             [&] { return SetDIBits(mem.dc, target, 0, 100, bits, info, DIB_RGB_COLORS); }},
        };
        for (const Call& call : calls) {
            SCOPED_TRACE(call.name);
            // Both surfaces are reset before each call, since SetDIBits draws into the separate
            // bitmap and the other two into the DC.
            mem.surface().fill(9);
            target_surface.fill(9);
            int result = call.call();
            EXPECT_EQ(result != 0, !c.drawn.empty());
            expect_drawn(std::string(call.name) == "SetDIBits" ? target_surface : mem.surface(), 9);
        }
        HBITMAP made =
            CreateDIBitmap(mem.dc, &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS);
        EXPECT_EQ(made != 0, !c.drawn.empty());
        if (made) {
            // A new bitmap has no fill of the test's own: where the stream gave no pixels it must
            // be 0.
            expect_drawn(s.session().handles().find_as<BitmapObject>(made)->surface(), 0);
            DeleteObject(made);
        }
        // The bitmap and the block are released within the loop, so the second case starts with a
        // block of its own.
        DeleteObject(target);
        GlobalUnlock(block);
        GlobalFree(block);
    }
}

} // namespace
} // namespace w16::gdi

// Every ternary raster operation over every pixel format, against a naive per-pixel reference.
//
// Each case (a format and a code) is generated from its own seed: random destination, source
// and pattern pixels, a random blit rectangle (negative extents included, partly off the
// surfaces) and a hole excluded from the clip. The results of all cases are folded into one
// checksum that is recorded below, so a change in any pixel of any case shows. To replay one
// case alone, with every mismatching pixel printed:
//     W16_ROP_CASE=<format index>:<code in hex> gdi_tests --gtest_filter='RasterOps.*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "gdi/device_context.h"
#include "gdi/gdi_object.h"
#include "gdi/raster.h"
#include "platform/gdi/gdi_session.h"
#include "platform/gdi/memory_dc.h"
#include "w16/api_gdi.h"

namespace w16::gdi {
namespace {

using testing::GdiSession;
using testing::MemoryDc;

constexpr PixelFormat kFormats[] = {PixelFormat::Mono1, PixelFormat::Planar4, PixelFormat::Index8,
                                    PixelFormat::Rgb16, PixelFormat::Rgb24};

// The definition of a ternary code, one bit at a time: bit (P << 2 | S << 1 | D) of the code.
uint32_t reference_rop(uint8_t code, uint32_t p, uint32_t s, uint32_t d, uint32_t mask) {
    uint32_t r = 0;
    for (int bit = 0; bit < 24; ++bit) {
        uint32_t m = 1u << bit;
        if (!(mask & m))
            continue;
        int index = ((p & m) ? 4 : 0) | ((s & m) ? 2 : 0) | ((d & m) ? 1 : 0);
        if ((code >> index) & 1)
            r |= m;
    }
    return r;
}

void fill_random(Surface& surface, std::mt19937& rng) {
    uint32_t mask = value_mask(surface.format());
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            surface.set(x, y, rng() & mask);
}

uint64_t fold(uint64_t hash, const Surface& s) {
    for (size_t i = 0; i < s.size_bytes(); ++i)
        hash = (hash ^ s.data()[i]) * 0x100000001B3ull;
    return hash;
}

struct CaseResult {
    uint64_t hash;
    int mismatches;
};

// Runs one case; `verbose` prints every wrong pixel.
CaseResult run_case(int format_index, int code, bool verbose) {
    PixelFormat format = kFormats[format_index];
    std::mt19937 rng(static_cast<uint32_t>(format_index * 7919 + code * 104729 + 1));
    GdiSession s(DisplayKind::Svga, 16, 16);
    constexpr int W = 37, H = 9;
    MemoryDc dst(s, format, W, H);
    MemoryDc src(s, format, 29, 7);
    MemoryDc pat(s, format, 8, 8);
    fill_random(dst.surface(), rng);
    fill_random(src.surface(), rng);
    fill_random(pat.surface(), rng);
    HBRUSH brush = CreatePatternBrush(pat.bitmap);
    HGDIOBJ old_brush = SelectObject(dst.dc, brush);
    int org_x = static_cast<int>(rng() % 8), org_y = static_cast<int>(rng() % 8);
    SetBrushOrg(dst.dc, static_cast<short>(org_x), static_cast<short>(org_y));

    // A rectangle that may hang off every side, with extents of either sign.
    int x = static_cast<int>(rng() % (W + 6)) - 3, y = static_cast<int>(rng() % (H + 4)) - 2;
    int w = static_cast<int>(rng() % 60) - 30, h = static_cast<int>(rng() % 16) - 8;
    int sx = static_cast<int>(rng() % 33) - 2, sy = static_cast<int>(rng() % 9) - 1;
    if (w == 0)
        w = 13;
    if (h == 0)
        h = 5;
    Rect hole{static_cast<int>(rng() % W), static_cast<int>(rng() % H), 0, 0};
    hole.right = hole.left + 1 + static_cast<int>(rng() % 9);
    hole.bottom = hole.top + 1 + static_cast<int>(rng() % 4);
    ExcludeClipRect(dst.dc, static_cast<short>(hole.left), static_cast<short>(hole.top),
                    static_cast<short>(hole.right), static_cast<short>(hole.bottom));

    Surface before = dst.surface();
    DWORD rop = static_cast<DWORD>(code) << 16;
    bool ok =
        BitBlt(dst.dc, static_cast<short>(x), static_cast<short>(y), static_cast<short>(w),
               static_cast<short>(h), src.dc, static_cast<short>(sx), static_cast<short>(sy), rop);
    EXPECT_TRUE(ok);

    // The reference: the normalised rectangle, the source offset by the same amount, pixels
    // whose source lies outside the source bitmap untouched, the hole untouched.
    Rect d = Rect{x, y, x + w, y + h}.normalized();
    int dx0 = std::min(x, x + w), dy0 = std::min(y, y + h);
    int sx0 = std::min(sx, sx + w), sy0 = std::min(sy, sy + h);
    uint32_t mask = value_mask(format);
    bool uses_source = rop3_uses_source(static_cast<uint8_t>(code));
    int mismatches = 0;
    for (int py = 0; py < H; ++py)
        for (int px = 0; px < W; ++px) {
            uint32_t expected = before.get(px, py);
            int qx = px - dx0 + sx0, qy = py - dy0 + sy0;
            bool source_there =
                qx >= 0 && qy >= 0 && qx < src.surface().width() && qy < src.surface().height();
            bool drawn =
                d.contains(px, py) && !hole.contains(px, py) && (source_there || !uses_source);
            if (drawn) {
                uint32_t sv = source_there ? src.surface().get(qx, qy) : 0;
                uint32_t pv = pat.surface().get((px - org_x) & 7, (py - org_y) & 7);
                expected = reference_rop(static_cast<uint8_t>(code), pv, sv, expected, mask);
            }
            uint32_t got = dst.surface().get(px, py);
            if (got != expected) {
                ++mismatches;
                if (verbose)
                    std::printf("  (%d,%d): got %06x, expected %06x\n", px, py, got, expected);
            }
        }
    uint64_t hash = fold(0xCBF29CE484222325ull, dst.surface());
    SelectObject(dst.dc, old_brush);
    DeleteObject(brush);
    return {hash, mismatches};
}

TEST(RasterOps, EveryCodeOverEveryFormatMatchesThePerPixelReference) {
    if (const char* replay = std::getenv("W16_ROP_CASE")) {
        int format_index = std::atoi(replay);
        const char* colon = std::strchr(replay, ':');
        ASSERT_NE(colon, nullptr) << "W16_ROP_CASE is <format index>:<code in hex>";
        int code = static_cast<int>(std::strtol(colon + 1, nullptr, 16));
        ASSERT_TRUE(format_index >= 0 && format_index < 5 && code >= 0 && code < 256);
        CaseResult r = run_case(format_index, code, true);
        EXPECT_EQ(r.mismatches, 0);
        return;
    }
    uint64_t checksum = 0xCBF29CE484222325ull;
    int failing = 0;
    for (int f = 0; f < 5; ++f)
        for (int code = 0; code < 256; ++code) {
            CaseResult r = run_case(f, code, false);
            checksum = (checksum ^ r.hash) * 0x100000001B3ull;
            if (r.mismatches && failing++ < 10)
                ADD_FAILURE() << r.mismatches << " wrong pixels; replay with W16_ROP_CASE=" << f
                              << ":" << std::hex << code;
        }
    EXPECT_EQ(failing, 0);
    // Recorded from a run that matched the reference in every case.
    EXPECT_EQ(checksum, 0x0b5b79b9c7403862ull) << std::hex << checksum;
}

// The engine under the DIB functions and icons, on monochrome bitmaps at every bit alignment:
// each destination start bit, source start bit and width up to a few bytes, for every code
// that reads the source, against the per-pixel reference.
TEST(RasterOps, MonochromeImagesAtEveryBitAlignment) {
    GdiSession s(DisplayKind::Svga, 16, 16);
    constexpr int W = 37;
    MemoryDc dst(s, PixelFormat::Mono1, W, 1);
    std::mt19937 rng(99);
    const Rgb mono[] = {{0, 0, 0}, {255, 255, 255}};
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 0));
    HGDIOBJ old_brush = SelectObject(dst.dc, hatch);
    RealizedBrush brush = realize_brush(dst.context(), dst.context().brush());
    for (int code = 0; code < 256; ++code) {
        if (!rop3_uses_source(static_cast<uint8_t>(code)))
            continue;
        for (int offset = 0; offset < 8; ++offset)
            for (int sx = 0; sx < 8; ++sx)
                for (int w = 1; w <= 25; w += 3) {
                    // The source ends with the copied pixels; the destination starts at a bit
                    // of the first byte or ends that far from the right edge of the bitmap.
                    Surface image(sx + w, 1, PixelFormat::Mono1);
                    fill_random(image, rng);
                    BlitSource source{&image, mono, 1};
                    int dx = (code & 1) ? offset : W - w - offset;
                    fill_random(dst.surface(), rng);
                    Surface before = dst.surface();
                    ASSERT_TRUE(blit_image(dst.context(), {dx, 0, w, 1}, source, {sx, 0, w, 1},
                                           static_cast<DWORD>(code) << 16));
                    for (int x = 0; x < W; ++x) {
                        uint32_t expected = before.get(x, 0);
                        if (x >= dx && x < dx + w)
                            expected = reference_rop(static_cast<uint8_t>(code), brush.at(x, 0),
                                                     image.get(x - dx + sx, 0), expected, 1);
                        ASSERT_EQ(dst.surface().get(x, 0), expected)
                            << "code " << std::hex << code << std::dec << " dx " << dx << " sx "
                            << sx << " w " << w << " at " << x;
                    }
                }
    }
    SelectObject(dst.dc, old_brush);
    DeleteObject(hatch);
}

// The conversions between formats on the same random cases, for a few codes that use the
// source: monochrome to colour by the destination's text and background colours, colour to
// monochrome by the source's background colour, colour to colour by the nearest colour.
TEST(RasterOps, ConversionsBetweenEveryPairOfFormats) {
    GdiSession s(DisplayKind::Svga, 16, 16);
    std::mt19937 rng(2024);
    for (PixelFormat sf : kFormats)
        for (PixelFormat df : kFormats)
            for (uint8_t code : {0xCC, 0x66, 0x88, 0xB8}) {
                MemoryDc src(s, sf, 21, 3);
                MemoryDc dst(s, df, 21, 3);
                fill_random(src.surface(), rng);
                fill_random(dst.surface(), rng);
                // Make the source background colour occur, so colour to mono sees both values.
                SetBkColor(src.dc, src.context().color_of_pixel(src.surface().get(2, 1)));
                SetTextColor(dst.dc, RGB(0, 128, 0));
                SetBkColor(dst.dc, RGB(255, 255, 0));
                SelectObject(dst.dc, GetStockObject(GRAY_BRUSH));
                Surface before = dst.surface();
                ASSERT_TRUE(
                    BitBlt(dst.dc, 1, 0, 19, 3, src.dc, 2, 0, static_cast<DWORD>(code) << 16));
                DeviceContext& d = dst.context();
                DeviceContext& sc = src.context();
                uint32_t bk_src = sc.map_color(sc.state().bk_color);
                uint32_t pat = d.map_color(0x808080);
                for (int y = 0; y < 3; ++y)
                    for (int x = 1; x < 20; ++x) {
                        uint32_t v = src.surface().get(x + 1, y);
                        uint32_t sv;
                        if (sf == df)
                            sv = v;
                        else if (sf == PixelFormat::Mono1)
                            sv = d.map_color(v ? d.state().bk_color : d.state().text_color);
                        else if (df == PixelFormat::Mono1)
                            sv = v == bk_src ? 1 : 0;
                        else
                            sv = rgb_to_pixel(df, d.colors(), pixel_to_rgb(sf, sc.colors(), v));
                        uint32_t expected =
                            reference_rop(code, pat, sv, before.get(x, y), value_mask(df));
                        ASSERT_EQ(dst.surface().get(x, y), expected)
                            << "from " << int(sf) << " to " << int(df) << " code " << int(code)
                            << " at " << x << "," << y;
                    }
                SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
            }
}

} // namespace
} // namespace w16::gdi

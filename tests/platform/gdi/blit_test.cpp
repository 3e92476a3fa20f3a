// BitBlt, PatBlt and StretchBlt through the API: negative extents, the colour conversions
// between formats, stretching and mirroring, source and destination clipping.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "gdi/device_context.h"
#include "gdi/raster.h"
#include "platform/gdi/gdi_session.h"
#include "platform/gdi/memory_dc.h"
#include "w16/api_gdi.h"

namespace w16::gdi {
namespace {

using testing::GdiSession;
using testing::MemoryDc;

// Returns a reference to the live pixels of the display, so what a test reads here changes with
// each blit. A test that needs the earlier picture keeps it in a Surface of its own, as `before`
// does below.
Surface& screen(GdiSession& s) {
    return s.display().surface();
}

// The seed fixes the pattern, so a failing pixel fails again on the next run. The mask may be
// wider than a pixel of the format: callers take their expected values from the surface with get,
// not from the generator.
void fill_random(Surface& surface, uint32_t seed, uint32_t mask) {
    std::mt19937 rng(seed);
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            surface.set(x, y, rng() & mask);
}

// The four one-pixel strips that frame a rectangle, drawn as the rectangle tracker draws them:
// the left and bottom strips with negative extents from the far corner.
void toggle_frame(HDC dc, const RECT& r) {
    PatBlt(dc, r.left, r.top, r.right - r.left, 1, DSTINVERT);
    // For {10, 5, 30, 20} this is (10, 20) with a height of -15 and must cover rows 5 to 19: in
    // PatBlt a negative extent stops short of its starting coordinate. StretchBlt counts
    // differently and includes the starting pixel, so the two must not share one rule.
    PatBlt(dc, r.left, r.bottom, 1, r.top - r.bottom, DSTINVERT);
    PatBlt(dc, r.right - 1, r.top, 1, r.bottom - r.top, DSTINVERT);
    PatBlt(dc, r.right, r.bottom - 1, r.left - r.right, 1, DSTINVERT);
}

TEST(PatBlt, NegativeExtentsFrameTheRectangleAndTwiceRestoresEveryPixel) {
    for (DisplayKind kind : {DisplayKind::Vga, DisplayKind::Svga, DisplayKind::HiColor}) {
        GdiSession s(kind, 64, 48);
        fill_random(screen(s), 7, 0xFFFFFF);
        Surface before = screen(s);
        HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        ASSERT_NE(dc, 0);
        // The second rectangle is the whole screen and the last runs off it, so its right and
        // bottom strips fall outside. {3, 3, 4, 9} is one pixel wide: its left and right strips
        // coincide, so (3, 5) is inverted twice and keeps its value, while (3, 3) also lies on the
        // top strip, is inverted three times and ends up changed.
        const RECT rects[] = {{10, 5, 30, 20}, {0, 0, 64, 48}, {3, 3, 4, 9}, {40, 40, 70, 60}};
        for (const RECT& r : rects) {
            toggle_frame(dc, r);
            // A pixel is inverted once per strip through it: the edges once, the corners twice
            // (they keep their value), and nothing outside the frame changes.
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x) {
                    bool in_rows = y >= r.top && y < r.bottom, in_cols = x >= r.left && x < r.right;
                    // Each comparison adds 0 or 1, so the sum is the number of strips through the
                    // pixel. Only its parity matters, since two inversions cancel; this also
                    // covers rectangles so thin that opposite strips fall on each other.
                    int strips = (x == r.left && in_rows) + (x == r.right - 1 && in_rows) +
                                 (y == r.top && in_cols) + (y == r.bottom - 1 && in_cols);
                    bool inverted = strips % 2 == 1;
                    uint32_t was = before.get(x, y);
                    // ~was sets all the upper bits of the 32-bit value as well; the mask keeps
                    // those a pixel of the display has: 4, 8 or 15.
                    uint32_t mask = kind == DisplayKind::Vga    ? 0x0F
                                    : kind == DisplayKind::Svga ? 0xFF
                                                                : 0x7FFF;
                    ASSERT_EQ(screen(s).get(x, y), inverted ? (~was & mask) : was)
                        << display_kind_name(kind) << " rect " << r.left << "," << r.top << ","
                        << r.right << "," << r.bottom << " at " << x << "," << y;
                }
            toggle_frame(dc, r);
            // Compares the raw bytes rather than single pixels. The next rectangle depends on it
            // too: `before` is taken once per display, so the screen must be back to that state
            // before another frame is drawn.
            ASSERT_EQ(std::memcmp(screen(s).data(), before.data(), before.size_bytes()), 0);
        }
        DeleteDC(dc);
    }
}

TEST(BitBlt, MonochromeLabelWithSrcInvertInvertsExactlyTheGlyphPixels) {
    // The display context keeps its default colours, black text on white: the glyph bits (1)
    // become white, which inverts the screen under them, the cell bits (0) black.
    struct Case {
        DisplayKind kind;
        // The pixel value of white, which has every bit of the format set. XOR with it therefore
        // inverts a pixel, and XOR with black, 0, leaves it alone.
        uint32_t white;
    } cases[] = {
        {DisplayKind::Vga, 0x0F}, {DisplayKind::Svga, 0xFF}, {DisplayKind::HiColor, 0x7FFF}};
    for (const Case& c : cases) {
        GdiSession s(c.kind, 40, 20);
        fill_random(screen(s), 11, c.white);
        Surface before = screen(s);
        HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        HDC mem = CreateCompatibleDC(display);
        // These are the opposite of the display context's colours and must have no effect: a
        // monochrome source is converted with the colours of the destination context. If the ones
        // set here were used, the cell would be inverted and the glyph left as it was.
        SetTextColor(mem, RGB(255, 255, 255));
        SetBkColor(mem, RGB(0, 0, 0));
        HBITMAP label = CreateBitmap(13, 7, 1, 1, nullptr);
        ASSERT_NE(label, 0);
        HBITMAP old = SelectObject(mem, label);
        ASSERT_NE(old, 0);
        // A made-up pattern that is irregular in both directions, so a shifted or mirrored copy
        // shows. In row 0 the value runs 0, 3, 6, 2, which makes pixels 0 and 3 glyph and 1 and 2
        // cell.
        auto glyph = [](int x, int y) { return (x * 3 + y * 5) % 7 < 3; };
        // The surface is reached through the context, so the label has to be selected into it
        // before this line; otherwise the pattern would go into another bitmap.
        Surface& bits = find_device_context(s.session(), mem)->bitmap()->surface();
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x)
                bits.set(x, y, glyph(x, y) ? 1 : 0);

        ASSERT_TRUE(BitBlt(display, 5, 6, 13, 7, mem, 0, 0, SRCINVERT));
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) {
                bool in = x >= 5 && x < 18 && y >= 6 && y < 13 && glyph(x - 5, y - 6);
                uint32_t was = before.get(x, y);
                ASSERT_EQ(screen(s).get(x, y), in ? (was ^ c.white) : was)
                    << display_kind_name(c.kind) << " " << x << "," << y;
            }
        // The same XOR a second time undoes the first, which is how a label can be moved over the
        // screen without saving what lies beneath it.
        ASSERT_TRUE(BitBlt(display, 5, 6, 13, 7, mem, 0, 0, SRCINVERT));
        EXPECT_EQ(std::memcmp(screen(s).data(), before.data(), before.size_bytes()), 0);

        // The old bitmap goes back first, so that the label is no longer selected in a context
        // when it is deleted.
        SelectObject(mem, old);
        DeleteObject(label);
        DeleteDC(mem);
        DeleteDC(display);
    }
}
TEST(BitBlt, MonochromeToColourTakesTextAndBackgroundColours) {
    GdiSession s(DisplayKind::HiColor, 8, 8);
    MemoryDc mono(s, PixelFormat::Mono1, 4, 1);
    MemoryDc color(s, PixelFormat::Rgb16, 4, 1);
    for (int x = 0; x < 4; ++x)
        mono.surface().set(x, 0, x & 1);
    // The colours are set on the destination, the context whose text and background colours decide
    // what 0 and 1 become. The source bits alternate 0, 1, 0, 1, so each colour must turn up
    // twice.
    SetTextColor(color.dc, RGB(255, 0, 0));
    SetBkColor(color.dc, RGB(0, 0, 255));
    ASSERT_TRUE(BitBlt(color.dc, 0, 0, 4, 1, mono.dc, 0, 0, SRCCOPY));
    // Rgb16 holds five bits a channel with red on top: 255 is cut to 31, and 31 << 10 is 0x7C00,
    // while blue stays in the low bits as 0x001F.
    EXPECT_EQ(color.surface().get(0, 0), 0x7C00u); // 0 bits: text colour, red
    EXPECT_EQ(color.surface().get(1, 0), 0x001Fu); // 1 bits: background colour, blue
    EXPECT_EQ(color.surface().get(2, 0), 0x7C00u);
    EXPECT_EQ(color.surface().get(3, 0), 0x001Fu);
}

TEST(BitBlt, ColourToMonochromeMarksTheSourceBackgroundColourWhite) {
    GdiSession s(DisplayKind::Svga, 8, 8);
    MemoryDc color(s, PixelFormat::Index8, 4, 1);
    MemoryDc mono(s, PixelFormat::Mono1, 4, 1);
    // Static colours: 249 red, 252 blue, 255 white, 0 black.
    const uint32_t pixels[] = {249, 252, 255, 0};
    for (int x = 0; x < 4; ++x)
        color.surface().set(x, 0, pixels[x]);
    // In this direction it is the source context's background colour that counts, the reverse of
    // the monochrome-to-colour case. Blue is index 252, the second pixel, so the result is 0, 1,
    // 0, 0.
    SetBkColor(color.dc, RGB(0, 0, 255));
    ASSERT_TRUE(BitBlt(mono.dc, 0, 0, 4, 1, color.dc, 0, 0, SRCCOPY));
    // Only the pixels of the background colour become 1; white is no exception.
    EXPECT_EQ(mono.surface().get(0, 0), 0u);
    EXPECT_EQ(mono.surface().get(1, 0), 1u);
    EXPECT_EQ(mono.surface().get(2, 0), 0u);
    EXPECT_EQ(mono.surface().get(3, 0), 0u);
}

TEST(BitBlt, ColourToColourBetweenFormatsGoesThroughRgb) {
    GdiSession s(DisplayKind::Vga, 8, 8);
    MemoryDc rgb(s, PixelFormat::Rgb24, 3, 1);
    MemoryDc vga(s, PixelFormat::Planar4, 3, 1);
    // Surface values of Rgb24 have red in the high byte, unlike a COLORREF, where RGB(255, 0, 0)
    // is 0x0000FF. Swapped channels would give blue, 12, instead of 9.
    rgb.surface().set(0, 0, 0xFF0000); // red
    rgb.surface().set(1, 0, 0x808080); // gray
    rgb.surface().set(2, 0, 0x00FF10); // nearly green
    ASSERT_TRUE(BitBlt(vga.dc, 0, 0, 3, 1, rgb.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(vga.surface().get(0, 0), 9u);
    EXPECT_EQ(vga.surface().get(1, 0), 8u);
    // 0x00FF10 is not exactly the palette's green and still has to land on index 10, so the
    // conversion cannot rely on finding an equal colour.
    EXPECT_EQ(vga.surface().get(2, 0), 10u);
}

TEST(BitBlt, SourceOutsideItsSurfaceAndDestinationOutsideTheClipAreLeftAlone) {
    GdiSession s(DisplayKind::Svga, 8, 8);
    MemoryDc src(s, PixelFormat::Index8, 4, 4);
    MemoryDc dst(s, PixelFormat::Index8, 8, 8);
    src.surface().fill(7);
    dst.surface().fill(1);
    IntersectClipRect(dst.dc, 0, 0, 8, 5);
    // Source rows 2..5 and columns 2..5 of a 4x4 bitmap: only its 2x2 corner exists.
    ASSERT_TRUE(BitBlt(dst.dc, 3, 3, 4, 4, src.dc, 2, 2, SRCCOPY));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Destination column x takes source column x - 1, and rows go the same way. Columns 3
            // and 4 take source columns 2 and 3; column 5 would need source column 4, which a
            // bitmap four pixels wide does not have, so it keeps its 1.
            bool copied = x >= 3 && x < 5 && y >= 3 && y < 5;
            EXPECT_EQ(dst.surface().get(x, y), copied ? 7u : 1u) << x << "," << y;
        }
}

TEST(BitBlt, OverlappingCopyOnOneSurfaceReadsTheSourceBeforeWriting) {
    GdiSession s(DisplayKind::Svga, 16, 16);
    MemoryDc m(s, PixelFormat::Index8, 16, 16);
    // The values run from 0 to 255 without a repeat, so a pixel taken from the wrong place cannot
    // match by chance.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            m.surface().set(x, y, static_cast<uint32_t>(y * 16 + x));
    Surface before = m.surface();
    // The target overlaps the source by 8 columns and 7 rows. A plain loop from the top left would
    // write (0, 0) to (2, 3) and later read that pixel again as the source of (4, 6).
    ASSERT_TRUE(BitBlt(m.dc, 2, 3, 10, 10, m.dc, 0, 0, SRCCOPY));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(m.surface().get(x + 2, y + 3), before.get(x, y));
}

TEST(StretchBlt, ColorOnColorDoublesExactly) {
    GdiSession s(DisplayKind::Svga, 8, 8);
    MemoryDc src(s, PixelFormat::Index8, 5, 3);
    MemoryDc dst(s, PixelFormat::Index8, 10, 6);
    fill_random(src.surface(), 3, 0xFF);
    SetStretchBltMode(dst.dc, COLORONCOLOR);
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 10, 6, src.dc, 0, 0, 5, 3, SRCCOPY));
    // Destination columns 2k and 2k + 1 both repeat source column k, and rows likewise, so pixel
    // (9, 5) is source pixel (4, 2).
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(dst.surface().get(x, y), src.surface().get(x / 2, y / 2)) << x << "," << y;
}

TEST(StretchBlt, ExtentsOfOppositeSignMirror) {
    GdiSession s(DisplayKind::Svga, 8, 8);
    MemoryDc src(s, PixelFormat::Mono1, 11, 3);
    MemoryDc dst(s, PixelFormat::Mono1, 11, 3);
    fill_random(src.surface(), 5, 1);
    // The destination runs leftwards from its rightmost pixel: a mirror image.
    ASSERT_TRUE(StretchBlt(dst.dc, 10, 0, -11, 3, src.dc, 0, 0, 11, 3, SRCCOPY));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 11; ++x)
            ASSERT_EQ(dst.surface().get(x, y), src.surface().get(10 - x, y)) << x << "," << y;
    // Both extents negative: no mirror, each rectangle reaching back from its corner pixel, so
    // (10, 2, -11, -3) is the whole bitmap.
    dst.surface().fill(0);
    ASSERT_TRUE(StretchBlt(dst.dc, 10, 2, -11, -3, src.dc, 10, 2, -11, -3, SRCCOPY));
    EXPECT_EQ(std::memcmp(dst.surface().data(), src.surface().data(), src.surface().size_bytes()),
              0);
}

// StretchBlt's cases as Windows drew them, on a 2x2 source of four indices.
TEST(StretchBlt, NegativeExtentsAndShrinksToOnePixelAsWindowsDrew) {
    GdiSession s(DisplayKind::Svga, 8, 8);
    MemoryDc src(s, PixelFormat::Index8, 2, 2);
    MemoryDc dst(s, PixelFormat::Index8, 3, 3);
    // 0x0F and 0x3C share bits 0x0C; 0xF0 and 0xC3 share 0xC0.
    src.surface().set(0, 0, 0x0F);
    src.surface().set(1, 0, 0x3C);
    src.surface().set(0, 1, 0xF0);
    src.surface().set(1, 1, 0xC3);
    constexpr uint32_t kKept = 0x55; // what the destination held
    // One call and the whole destination it must leave. In the doubling case column i takes source
    // column i * 2 / 3, which gives 0, 0, 1 and so 0x0F, 0x0F, 0x3C. In the BLACKONWHITE shrinks
    // the last column and row stay out: had 0x3C been folded in, the pixel would be 0x0C instead
    // of 0x0F.
    struct Case {
        const char* what;
        short mode;
        short x, y, w, h, sx, sy, sw, sh;
        uint32_t want[9]; // the 3x3 destination, rows top first
    } cases[] = {
        {"a source of (1,1,-2,-2) mirrors the whole block",
         COLORONCOLOR,
         0,
         0,
         2,
         2,
         1,
         1,
         -2,
         -2,
         {0xC3, 0xF0, kKept, 0x3C, 0x0F, kKept, kKept, kKept, kKept}},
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
         {0xC3, 0xF0, kKept, 0x3C, 0x0F, kKept, kKept, kKept, kKept}},
        {"both negative: no mirror",
         COLORONCOLOR,
         2,
         2,
         -2,
         -2,
         1,
         1,
         -2,
         -2,
         {kKept, kKept, kKept, kKept, 0x0F, 0x3C, kKept, 0xF0, 0xC3}},
        {"COLORONCOLOR keeps the first pixel",
         COLORONCOLOR,
         0,
         0,
         1,
         1,
         0,
         0,
         2,
         2,
         {0x0F, kKept, kKept, kKept, kKept, kKept, kKept, kKept, kKept}},
        {"BLACKONWHITE folds in pixels 0 to n - 2: here only the first",
         BLACKONWHITE,
         0,
         0,
         1,
         1,
         0,
         0,
         2,
         2,
         {0x0F, kKept, kKept, kKept, kKept, kKept, kKept, kKept, kKept}},
        {"a shrink of the top row alone",
         BLACKONWHITE,
         0,
         0,
         1,
         1,
         0,
         0,
         2,
         1,
         {0x0F, kKept, kKept, kKept, kKept, kKept, kKept, kKept, kKept}},
        {"a doubling in every mode repeats",
         WHITEONBLACK,
         0,
         0,
         3,
         1,
         0,
         0,
         2,
         1,
         {0x0F, 0x0F, 0x3C, kKept, kKept, kKept, kKept, kKept, kKept}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Refilled for each case, so a pixel expected to be kKept shows that this call did not
        // write it, whatever the case before it drew.
        dst.surface().fill(kKept);
        SetStretchBltMode(dst.dc, c.mode);
        ASSERT_TRUE(
            StretchBlt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.sx, c.sy, c.sw, c.sh, SRCCOPY));
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(dst.surface().get(i % 3, i / 3), c.want[i]) << "pixel " << i;
    }
}

// A new context stretches in BLACKONWHITE; SetStretchBltMode answers the mode it replaces, and
// a mode outside the three of Windows 3.1 (HALFTONE came later) is refused, keeping the mode.
TEST(StretchBlt, StretchModesAreTheThreeOfWindows31) {
    GdiSession s(DisplayKind::Svga, 8, 8);
    MemoryDc dc(s, PixelFormat::Index8, 2, 2);
    EXPECT_EQ(GetStretchBltMode(dc.dc), BLACKONWHITE);
    // The steps depend on their order, because each answer is the mode the last accepted step left
    // behind. A refused mode answers 0 and the getter must still report the old one: 4 gets 0
    // while WHITEONBLACK stays.
    const struct {
        short mode;
        short answer;
        short after;
    } steps[] = {
        {COLORONCOLOR, BLACKONWHITE, COLORONCOLOR},
        {WHITEONBLACK, COLORONCOLOR, WHITEONBLACK},
        {0, 0, WHITEONBLACK},
        {4, 0, WHITEONBLACK},
        {-1, 0, WHITEONBLACK},
        {BLACKONWHITE, WHITEONBLACK, BLACKONWHITE},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(SetStretchBltMode(dc.dc, step.mode), step.answer) << step.mode;
        EXPECT_EQ(GetStretchBltMode(dc.dc), step.after) << step.mode;
    }
    EXPECT_EQ(SetStretchBltMode(0, COLORONCOLOR), 0);
}

// Shrinking three columns to one folds in the first two: AND for BLACKONWHITE, OR for
// WHITEONBLACK; the third never counts.
TEST(StretchBlt, ShrinkingFoldsEveryColumnButTheExtentsLast) {
    GdiSession s(DisplayKind::Svga, 8, 8);
    MemoryDc src(s, PixelFormat::Index8, 3, 1);
    MemoryDc dst(s, PixelFormat::Index8, 1, 1);
    src.surface().set(0, 0, 0x0F);
    src.surface().set(1, 0, 0x3C);
    src.surface().set(2, 0, 0x81);
    // 0x0F & 0x3C is 0x0C and 0x0F | 0x3C is 0x3F. If the third column counted, its 0x81 would
    // turn these into 0 and 0xBF; COLORONCOLOR takes the first column alone.
    struct Case {
        short mode;
        uint32_t want;
    } cases[] = {{BLACKONWHITE, 0x0C}, {WHITEONBLACK, 0x3F}, {COLORONCOLOR, 0x0F}};
    for (const Case& c : cases) {
        SetStretchBltMode(dst.dc, c.mode);
        ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 3, 1, SRCCOPY));
        EXPECT_EQ(dst.surface().get(0, 0), c.want) << "mode " << c.mode;
    }
}

// Random stretches and shrinks with COLORONCOLOR, extents of either sign, the source partly off
// its bitmap: destination pixel i of an extent of n takes source pixel i * m / n of the source
// extent of m, with i counted from the destination's far end when the signs differ (a mirror
// image of the plain stretch); pixels whose source lies off the bitmap keep their value.
TEST(StretchBlt, ColorOnColorSamplesEveryPixelByTheRatioOfTheExtents) {
    GdiSession s(DisplayKind::Svga, 8, 8);
    MemoryDc src(s, PixelFormat::Index8, 23, 17);
    MemoryDc dst(s, PixelFormat::Index8, 41, 29);
    fill_random(src.surface(), 9, 0xFF);
    SetStretchBltMode(dst.dc, COLORONCOLOR);
    std::mt19937 rng(31);
    // Gives a length from 1 to `most` with a random sign, and never 0: the expected values below
    // divide by the width and height of the destination.
    auto extent = [&](int most) {
        int v = static_cast<int>(rng() % static_cast<uint32_t>(most)) + 1;
        return rng() & 1 ? -v : v;
    };
    for (int round = 0; round < 300; ++round) {
        int x = static_cast<int>(rng() % 41), y = static_cast<int>(rng() % 29);
        int w = extent(40), h = extent(28);
        // The source corner runs from -2 to 24 across and from -2 to 18 down, so on the 23 x 17
        // bitmap it can start off any side. The destination corner above is always on its surface,
        // though the extent may carry the rectangle past the edge.
        int sx = static_cast<int>(rng() % 27) - 2, sy = static_cast<int>(rng() % 21) - 2;
        int sw = extent(24), sh = extent(18);
        fill_random(dst.surface(), static_cast<uint32_t>(round), 0xFF);
        Surface before = dst.surface();
        ASSERT_TRUE(StretchBlt(dst.dc, static_cast<short>(x), static_cast<short>(y),
                               static_cast<short>(w), static_cast<short>(h), src.dc,
                               static_cast<short>(sx), static_cast<short>(sy),
                               static_cast<short>(sw), static_cast<short>(sh), SRCCOPY));
        // A negative extent reaches back from its corner pixel.
        auto covered = [](int at, int extent) {
            // Turns a position and a signed extent into a half-open range. Position 10 with extent
            // -11 gives 0 to 11, that is pixels 0 to 10 with the corner pixel included; position 5
            // with extent 3 gives 5 to 8.
            return extent < 0 ? std::pair{at + extent + 1, at + 1} : std::pair{at, at + extent};
        };
        auto [dl, dr] = covered(x, w);
        auto [dt, db] = covered(y, h);
        auto [sl, sr_] = covered(sx, sw);
        auto [st, sb] = covered(sy, sh);
        Rect d{dl, dt, dr, db};
        Rect sr{sl, st, sr_, sb};
        // Each axis is decided by itself, and only by whether the signs differ; two negative
        // extents cancel out.
        bool mirror_x = (w < 0) != (sw < 0), mirror_y = (h < 0) != (sh < 0);
        for (int py = 0; py < 29; ++py)
            for (int px = 0; px < 41; ++px) {
                uint32_t want = before.get(px, py);
                if (d.contains(px, py)) {
                    int kx = mirror_x ? d.right - 1 - px : px - d.left;
                    int ky = mirror_y ? d.bottom - 1 - py : py - d.top;
                    // Multiplying before dividing keeps the ratio: pixel 3 of 10 over a source of
                    // 5 is 15 / 10, column 1, where dividing first would give 0. As kx is below
                    // the destination's width, the result stays below sr.right.
                    int qx = sr.left + static_cast<int>(int64_t{kx} * sr.width() / d.width());
                    int qy = sr.top + static_cast<int>(int64_t{ky} * sr.height() / d.height());
                    if (qx >= 0 && qy >= 0 && qx < 23 && qy < 17)
                        want = src.surface().get(qx, qy);
                }
                ASSERT_EQ(dst.surface().get(px, py), want)
                    << "round " << round << ": " << x << "," << y << " " << w << "x" << h
                    << " from " << sx << "," << sy << " " << sw << "x" << sh << " at " << px << ","
                    << py;
            }
    }
}

TEST(StretchBlt, ShrinkingModesAndOrOrDeleteRows) {
    // Three source rows per destination row: a black dot in the second, which the shrink folds
    // in, and one in the third, which it never does.
    GdiSession s(DisplayKind::Svga, 8, 8);
    MemoryDc src(s, PixelFormat::Mono1, 4, 3);
    MemoryDc dst(s, PixelFormat::Mono1, 4, 1);
    src.surface().fill(1);
    src.surface().set(1, 1, 0);
    src.surface().set(0, 2, 0);
    struct Case {
        short mode;
        uint32_t at1;
    } cases[] = {{BLACKONWHITE, 0}, {WHITEONBLACK, 1}, {COLORONCOLOR, 1}};
    // Column 1 holds 1, 0, 1 from top to bottom. The first two rows fold to 0 with AND and to 1
    // with OR, and COLORONCOLOR takes the first row, 1.
    for (const Case& c : cases) {
        SetStretchBltMode(dst.dc, c.mode);
        ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, 4, 3, SRCCOPY));
        EXPECT_EQ(dst.surface().get(1, 0), c.at1) << "mode " << c.mode;
        // Column 0 holds 1, 1, 0. Its only black pixel is in the last row, which no mode folds in,
        // so the result is 1 in all three.
        EXPECT_EQ(dst.surface().get(0, 0), 1u);
    }
}

TEST(PatBlt, HatchedBrushesDrawLinesInTheBrushColourAndGapsInTheBackground) {
    GdiSession s(DisplayKind::Vga, 16, 16);
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    SetBkColor(dc, RGB(0, 0, 255)); // VGA 12
    // The predicate tells whether a pixel lies on a line of the hatch. Each pattern repeats every
    // 8 pixels both ways, so the 16 x 16 screen shows four tiles and would reveal a break at a
    // seam.
    struct Case {
        short hatch;
        bool (*line)(int x, int y);
    } cases[] = {
        {HS_HORIZONTAL, [](int, int y) { return y % 8 == 4; }},
        {HS_VERTICAL, [](int x, int) { return x % 8 == 4; }},
        {HS_FDIAGONAL, [](int x, int y) { return x % 8 == y % 8; }},
        {HS_BDIAGONAL, [](int x, int y) { return (x + y) % 8 == 7; }},
        {HS_CROSS, [](int x, int y) { return x % 8 == 4 || y % 8 == 4; }},
        {HS_DIAGCROSS, [](int x, int y) { return x % 8 == y % 8 || (x + y) % 8 == 7; }},
    };
    for (const Case& c : cases) {
        HBRUSH brush = CreateHatchBrush(c.hatch, RGB(255, 0, 0)); // VGA 9
        HGDIOBJ old = SelectObject(dc, brush);
        ASSERT_TRUE(PatBlt(dc, 0, 0, 16, 16, PATCOPY));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(screen(s).get(x, y), c.line(x, y) ? 9u : 12u)
                    << "hatch " << c.hatch << " at " << x << "," << y;
        // The brush has to be out of the context before it is deleted, and the next round then
        // saves the original brush again, not a dead one.
        SelectObject(dc, old);
        DeleteObject(brush);
    }
    // The brush origin moves the pattern.
    HBRUSH brush = CreateHatchBrush(HS_VERTICAL, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, brush);
    // Set after the brush was selected, and it must still count for the next blit. The vertical
    // line at column 4 of the pattern moves right by 2, so column 6 gets the line and column 4 the
    // gap.
    SetBrushOrg(dc, 2, 0);
    ASSERT_TRUE(PatBlt(dc, 0, 0, 16, 1, PATCOPY));
    EXPECT_EQ(screen(s).get(6, 0), 9u);
    EXPECT_EQ(screen(s).get(4, 0), 12u);
    SelectObject(dc, old);
    DeleteObject(brush);
    DeleteDC(dc);
}

TEST(StretchBlt, MonochromeSourceStretchedOntoColourConvertsEveryPixel) {
    GdiSession s(DisplayKind::Svga, 8, 8);
    MemoryDc mono(s, PixelFormat::Mono1, 3, 2);
    MemoryDc color(s, PixelFormat::Index8, 9, 4);
    mono.surface().set(1, 0, 1);
    mono.surface().set(2, 1, 1);
    SetTextColor(color.dc, RGB(255, 0, 0)); // 249
    SetBkColor(color.dc, RGB(0, 0, 255));   // 252
    ASSERT_TRUE(StretchBlt(color.dc, 0, 0, 9, 4, mono.dc, 0, 0, 3, 2, SRCCOPY));
    // Every source pixel becomes a block of 3 x 2. The 1 at (1, 0) fills columns 3 to 5 of rows 0
    // and 1 with the background colour, 252; a 0 gives the text colour, 249.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(color.surface().get(x, y), mono.surface().get(x / 3, y / 2) ? 252u : 249u)
                << x << "," << y;
}

// Extreme positions and extents, negative and huge, in every format and through a stretching
// transform: every call keeps inside the surfaces (the sanitizers watch), never hangs, and in
// device units leaves every pixel outside the rectangle it covers as it was.
TEST(Blits, ExtremeArgumentsStayInsideTheSurfaces) {
    GdiSession s(DisplayKind::Svga, 8, 8);
    std::mt19937 rng(77);
    const short extremes[] = {-32768, -32767, -1000, -17, -1, 0, 1, 3, 17, 1000, 32766, 32767};
    auto pick = [&] {
        // About one pick in three is a small value from -20 to 19, so that many rectangles really
        // meet the little bitmaps; the rest are extremes. The 12 must stay the length of the array
        // above.
        return rng() % 3 == 0 ? static_cast<short>(rng() % 40 - 20) : extremes[rng() % 12];
    };
    // Pixels of `after` outside `covered` are those of `before`.
    auto untouched_outside = [](const Surface& before, const Surface& after, const Rect& covered) {
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                if (!covered.contains(x, y) && after.get(x, y) != before.get(x, y))
                    return false;
        return true;
    };
    auto covered = [](short x, short y, short w, short h, bool stretch) {
        // StretchBlt's negative extents include the starting pixel and those of the other two
        // calls do not, so its rectangle goes through stretch_extent before it is measured.
        BlitRect r{x, y, w, h};
        return covered_rect(stretch ? stretch_extent(r) : r);
    };
    int checked = 0;
    for (PixelFormat f : {PixelFormat::Mono1, PixelFormat::Planar4, PixelFormat::Index8,
                          PixelFormat::Rgb16, PixelFormat::Rgb24}) {
        MemoryDc a(s, f, 13, 7);
        MemoryDc b(s, PixelFormat::Mono1, 9, 5);
        fill_random(a.surface(), 1, 0xFFFFFF);
        for (int i = 0; i < 300; ++i) {
            const bool device_units = i < 150;
            // From here on context `a` is scaled: one logical unit across is 1000 pixels, so 32767
            // units reach far beyond 16 bits, and three units down become seven pixels up. The
            // mapping mode comes first because the extents are ignored in the fixed modes. Each
            // format gets a new context and so starts in device units again.
            if (i == 150) {
                SetMapMode(a.dc, MM_ANISOTROPIC);
                SetWindowExt(a.dc, 1, 3);
                SetViewportExt(a.dc, 1000, -7);
            }
            // The operation is the byte in bits 16 to 23, so any of the 256 can come up, including
            // those that need a source.
            DWORD rop = static_cast<DWORD>(rng() & 0xFF) << 16;
            short x = pick(), y = pick(), w = pick(), h = pick();
            Surface before = a.surface();
            // The result is not tested, because an operation that needs a source is refused by
            // PatBlt. A refused call has to pass the check too, since it may not change a pixel.
            PatBlt(a.dc, x, y, w, h, rop);
            if (device_units) {
                ASSERT_TRUE(untouched_outside(before, a.surface(), covered(x, y, w, h, false)))
                    << "PatBlt " << x << "," << y << " " << w << "x" << h;
                ++checked;
            }
            BitBlt(a.dc, pick(), pick(), pick(), pick(), b.dc, pick(), pick(), rop);
            // The destination goes into variables, as the check afterwards needs the same numbers.
            x = pick(), y = pick(), w = pick(), h = pick();
            before = b.surface();
            BitBlt(b.dc, x, y, w, h, a.dc, pick(), pick(), rop);
            // Checked in all 300 rounds: `b` is the destination here and its context never gets
            // the scaling, so its coordinates remain device units even when those of `a` do not.
            ASSERT_TRUE(untouched_outside(before, b.surface(), covered(x, y, w, h, false)))
                << "BitBlt " << x << "," << y << " " << w << "x" << h;
            x = pick(), y = pick(), w = pick(), h = pick();
            before = a.surface();
            // Source and destination are the same surface, so random overlaps are stretched and
            // mirrored as well.
            StretchBlt(a.dc, x, y, w, h, a.dc, pick(), pick(), pick(), pick(), rop);
            if (device_units) {
                ASSERT_TRUE(untouched_outside(before, a.surface(), covered(x, y, w, h, true)))
                    << "StretchBlt " << x << "," << y << " " << w << "x" << h;
            }
        }
    }
    // Shows that the PatBlt check really ran in the 150 unscaled rounds of each of the five
    // formats.
    EXPECT_EQ(checked, 5 * 150);
}

TEST(Blits, RefuseBadHandlesAndInformationContexts) {
    GdiSession s(DisplayKind::Svga, 8, 8);
    HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    HBRUSH brush = CreateSolidBrush(0);
    EXPECT_FALSE(PatBlt(0, 0, 0, 1, 1, PATCOPY));
    EXPECT_FALSE(PatBlt(brush, 0, 0, 1, 1, PATCOPY));            // a brush is no DC
    EXPECT_FALSE(BitBlt(display, 0, 0, 1, 1, 0, 0, 0, SRCCOPY)); // the source is missing
    EXPECT_TRUE(BitBlt(display, 0, 0, 1, 1, 0, 0, 0, PATCOPY));  // and not needed
    EXPECT_FALSE(PatBlt(ic, 0, 0, 1, 1, PATCOPY));
    EXPECT_FALSE(PatBlt(display, 0, 0, 1, 1, SRCCOPY)); // PatBlt takes no source
    // An information context answers questions about the device, here the width of 8 given to the
    // session, although drawing on it was refused above.
    EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 8);
    DeleteDC(ic);
    DeleteDC(display);
    // The handle is used after DeleteDC on purpose: it must be refused like a null one, so this
    // line has to stay behind the deletion.
    EXPECT_FALSE(PatBlt(display, 0, 0, 1, 1, PATCOPY)); // stale
    DeleteObject(brush);
}

} // namespace
} // namespace w16::gdi

// The drawing calls through the API, probed pixel by pixel on small bitmaps: lines, rectangles,
// ellipses and arcs with their pens, fills and fill modes, every binary raster operation, the
// clip and the mapping mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gdi/color.h"
#include "gdi/draw_painter.h"
#include "gdi/raster_shapes.h"
#include "platform/gdi/gdi_session.h"
#include "platform/gdi/memory_dc.h"
#include "w16/api_gdi.h"
#include "w16/api_text.h"

namespace w16::gdi {
namespace {

using testing::GdiSession;
using testing::MemoryDc;

// The tests draw through the API calls and then read the bitmap back directly, so a wrong pixel
// shows at its coordinates. Most of them open a GDI session, build a Canvas on it, select pens and
// brushes, draw, and compare at(), count() or picture() with values converted by px(). The session
// is declared first because the canvas works inside it and has to be destroyed before it. The span
// set and polygon fill tests skip the device context and check the shape code against a plain
// pixel model. Random tests use fixed generator seeds, so a failing round can be run again.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A COLORREF keeps red in its low byte, while a 24-bit surface value has red on top: RGB(0x3C,
// 0xA5, 0x99) is 0x99A53C as a COLORREF and 0x3CA599 as a pixel. Surface values are therefore
// compared with px(colour), whereas GetPixel results are compared with the COLORREF itself.
uint32_t px(COLORREF c) {
    return rgb_to_888(colorref_rgb(c));
}

// A 24-bit canvas painted white, with a pen and brush that are put back and deleted at the end.
struct Canvas {
    Canvas(GdiSession& s, int w, int h) : m(s, PixelFormat::Rgb24, w, h) {
        m.surface().fill(px(kWhite));
    }
    // SelectObject returns the object it replaces, so one expression puts the first pen back and
    // deletes the last one made here. This body runs before the member m is destroyed, while the
    // device context still exists. A zero handle means pen() or brush() was never called and
    // nothing needs undoing.
    ~Canvas() {
        if (old_pen)
            DeleteObject(SelectObject(m.dc, old_pen));
        if (old_brush)
            DeleteObject(SelectObject(m.dc, old_brush));
    }
    // The first call remembers the pen found in the context; later calls delete the one they
    // displace, which is the canvas's own from the call before. Deletion follows the selection
    // because a pen must not be deleted while a context still uses it. A pen selected directly
    // between two calls would be taken for the canvas's own and deleted.
    void pen(short style, short width, COLORREF c) {
        HPEN p = CreatePen(style, width, c);
        HGDIOBJ prev = SelectObject(m.dc, p);
        if (old_pen)
            DeleteObject(prev);
        else
            old_pen = prev;
    }
    // Takes ownership of the handle, which is why tests pass a fresh CreateSolidBrush result and
    // keep no copy. A brush the test deletes itself, such as the shared hatch of the random test,
    // is selected with SelectObject instead.
    void brush(HBRUSH b) {
        HGDIOBJ prev = SelectObject(m.dc, b);
        if (old_brush)
            DeleteObject(prev);
        else
            old_brush = prev;
    }
    // Reads the raw pixel, so the clip region and mapping mode play no part. That lets tests look
    // at places where GetPixel would answer CLR_INVALID.
    uint32_t at(int x, int y) { return m.surface().get(x, y); }
    // The pixels that are not white, as rows of '#' and '.'.
    std::string picture() {
        // Every row ends in a newline, the last one included, so an expected literal needs one on
        // each of its lines.
        std::string out;
        for (int y = 0; y < m.surface().height(); ++y) {
            for (int x = 0; x < m.surface().width(); ++x)
                out += at(x, y) == px(kWhite) ? '.' : '#';
            out += '\n';
        }
        return out;
    }
    // Counts exact matches of a surface value, so inverted colours can be counted too, as in
    // px(kRed) ^ 0xFFFFFF.
    size_t count(uint32_t value) {
        size_t n = 0;
        for (int y = 0; y < m.surface().height(); ++y)
            for (int x = 0; x < m.surface().width(); ++x)
                n += at(x, y) == value;
        return n;
    }
    MemoryDc m;
    // The handle that was selected before the first pen() call, or 0 while there has been none;
    // old_brush follows the same rule.
    HGDIOBJ old_pen = 0;
    HGDIOBJ old_brush = 0;
};

TEST(Lines, LineToLeavesOutTheLastPixelAndMoveToReturnsThePreviousPosition) {
    GdiSession s;
    Canvas c(s, 8, 5);
    // A fresh context starts at (0, 0), which packs to 0.
    EXPECT_EQ(MoveTo(c.m.dc, 1, 1), 0u);
    EXPECT_TRUE(LineTo(c.m.dc, 6, 1));
    EXPECT_EQ(c.picture(), "........\n"
                           ".#####..\n"
                           "........\n"
                           "........\n"
                           "........\n");
    // The next line starts where the last one stopped, at the pixel it left out.
    EXPECT_TRUE(LineTo(c.m.dc, 6, 4));
    // The previous position comes back with x in the low word and y in the high word, so (6, 4) is
    // 0x00040006. It is the end point given to LineTo, although that pixel was not drawn.
    EXPECT_EQ(MoveTo(c.m.dc, 0, 0), static_cast<DWORD>(MAKELONG(6, 4)));
    EXPECT_EQ(c.picture(), "........\n"
                           ".######.\n"
                           "......#.\n"
                           "......#.\n"
                           "........\n");
}

TEST(Lines, DiagonalAndSteepLinesStepOncePerPixelOfTheLongerAxis) {
    GdiSession s;
    Canvas c(s, 10, 10);
    // The repeated point makes a segment of no length in the middle, which must add no pixel and
    // must not disturb the segment after it.
    const POINT path[] = {{0, 0}, {4, 4}, {4, 4}, {6, 9}};
    EXPECT_TRUE(Polyline(c.m.dc, path, 4));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c.at(i, i), px(kBlack)) << i;
    // The first segment draws 4 pixels, (0, 0) to (3, 3). The last goes 2 across and 5 down, so y
    // is its longer axis and it draws 5, on rows 4 to 8.
    EXPECT_EQ(c.count(px(kBlack)), 4u + 5u);
    for (int y = 4; y < 9; ++y) {
        int on_row = 0;
        for (int x = 0; x < 10; ++x)
            on_row += c.at(x, y) == px(kBlack);
        EXPECT_EQ(on_row, 1) << y;
    }
    EXPECT_EQ(c.at(6, 9), px(kWhite)); // the end of the polyline stays out too
}

TEST(Lines, DashedPensFillTheirGapsOnlyWithAnOpaqueBackground) {
    GdiSession s;
    Canvas c(s, 40, 2);
    c.pen(PS_DOT, 1, kRed);
    SetBkColor(c.m.dc, kBlue);
    // The background mode has not been touched yet, so this line relies on the opaque default of a
    // new context; row 1 is then drawn transparent for comparison.
    MoveTo(c.m.dc, 0, 0);
    LineTo(c.m.dc, 40, 0);
    SetBkMode(c.m.dc, TRANSPARENT);
    MoveTo(c.m.dc, 0, 1);
    LineTo(c.m.dc, 40, 1);
    for (int x = 0; x < 40; ++x) {
        // Dots and gaps are 3 pixels each, counted from the start of the line: columns 0 to 2 are
        // red, 3 to 5 are a gap, 6 to 8 are red again.
        bool dot = (x / 3) % 2 == 0;
        EXPECT_EQ(c.at(x, 0), px(dot ? kRed : kBlue)) << x;
        EXPECT_EQ(c.at(x, 1), px(dot ? kRed : kWhite)) << x;
    }
    // A wider pen of a dashed style draws solid.
    c.pen(PS_DASH, 3, kRed);
    // Row 0 still has blue gaps from the first line and the background is transparent by now, so a
    // gap in this pen would leave blue showing. The check keeps to columns 2 to 27 and leaves the
    // shape of the line's ends open.
    MoveTo(c.m.dc, 0, 0);
    LineTo(c.m.dc, 30, 0);
    for (int x = 2; x < 28; ++x)
        EXPECT_EQ(c.at(x, 0), px(kRed)) << x;
}

TEST(Lines, WidePensAreCentredOnTheLine) {
    GdiSession s;
    Canvas c(s, 20, 11);
    c.pen(PS_SOLID, 5, kBlack);
    MoveTo(c.m.dc, 5, 5);
    LineTo(c.m.dc, 15, 5);
    // A width of 5 around row 5 covers rows 3 to 7. Column 15 is included: the end pixel that a
    // thin line leaves out is covered by the wide pen.
    for (int x = 5; x <= 15; ++x) {
        for (int y = 3; y <= 7; ++y)
            EXPECT_EQ(c.at(x, y), px(kBlack)) << x << "," << y;
        EXPECT_EQ(c.at(x, 2), px(kWhite)) << x;
        EXPECT_EQ(c.at(x, 8), px(kWhite)) << x;
    }
}

TEST(Rectangles, RightAndBottomAreExclusiveAndTheBrushFillsInsideThePen) {
    GdiSession s;
    Canvas c(s, 8, 7);
    c.brush(CreateSolidBrush(kRed));
    EXPECT_TRUE(Rectangle(c.m.dc, 1, 1, 6, 5));
    EXPECT_EQ(c.picture(), "........\n"
                           ".#####..\n"
                           ".#####..\n"
                           ".#####..\n"
                           ".#####..\n"
                           "........\n"
                           "........\n");
    EXPECT_EQ(c.at(1, 1), px(kBlack));
    EXPECT_EQ(c.at(5, 4), px(kBlack)); // the last pixel inside the exclusive corner
    // The box is 5 by 4 pixels and the default one-pixel pen takes its outermost ring, which
    // leaves 3 by 2 for the brush.
    EXPECT_EQ(c.count(px(kRed)), 3u * 2u);
    EXPECT_EQ(c.at(2, 2), px(kRed));
    // Without a pen the brush covers the whole box.
    SelectObject(c.m.dc, GetStockObject(NULL_PEN));
    c.m.surface().fill(px(kWhite));
    Rectangle(c.m.dc, 1, 1, 6, 5);
    EXPECT_EQ(c.count(px(kRed)), 5u * 4u);
}

TEST(Rectangles, InsideFramePensStayInsideTheBoxAndCentredOnesSpillOut) {
    GdiSession s;
    Canvas c(s, 20, 20);
    SelectObject(c.m.dc, GetStockObject(NULL_BRUSH));
    c.pen(PS_INSIDEFRAME, 3, kBlack);
    Rectangle(c.m.dc, 5, 5, 15, 15);
    // A 3-pixel frame inside the 10 by 10 box leaves a hole of 10 - 2 * 3 = 4 on each axis, at 8
    // to 11. That is why (7, 7) is the last black pixel on the diagonal and (8, 8) is white.
    EXPECT_EQ(c.count(px(kBlack)), 10u * 10u - 4u * 4u);
    EXPECT_EQ(c.at(5, 5), px(kBlack));
    EXPECT_EQ(c.at(14, 14), px(kBlack));
    EXPECT_EQ(c.at(7, 7), px(kBlack));
    EXPECT_EQ(c.at(8, 8), px(kWhite));
    EXPECT_EQ(c.at(4, 4), px(kWhite));

    c.m.surface().fill(px(kWhite));
    c.pen(PS_SOLID, 3, kBlack);
    // The centred pen follows the edge pixels at columns 5 and 14 and reaches one pixel to either
    // side, so it covers columns 4 to 6 and 13 to 15.
    Rectangle(c.m.dc, 5, 5, 15, 15);
    EXPECT_EQ(c.at(4, 10), px(kBlack));  // one pixel outside on the left
    EXPECT_EQ(c.at(15, 10), px(kBlack)); // and on the right
    EXPECT_EQ(c.at(3, 10), px(kWhite));
    EXPECT_EQ(c.at(16, 10), px(kWhite));
}

TEST(Rectangles, AnisotropicMappingScalesTheBoxOnEachAxis) {
    GdiSession s;
    Canvas c(s, 30, 20);
    // The mode has to be set before the extents, since a fixed mode such as MM_TEXT ignores them.
    // The scale becomes 40 / 10 = 4 across and 20 / 10 = 2 down, so logical 1 to 5 turns into
    // columns 4 to 19 and rows 2 to 9, that is 16 by 8 pixels.
    SetMapMode(c.m.dc, MM_ANISOTROPIC);
    SetWindowExt(c.m.dc, 10, 10);
    SetViewportExt(c.m.dc, 40, 20);
    SelectObject(c.m.dc, GetStockObject(NULL_PEN));
    SelectObject(c.m.dc, GetStockObject(BLACK_BRUSH));
    Rectangle(c.m.dc, 1, 1, 5, 5);
    EXPECT_EQ(c.count(px(kBlack)), 16u * 8u);
    EXPECT_EQ(c.at(4, 2), px(kBlack));
    EXPECT_EQ(c.at(19, 9), px(kBlack));
    EXPECT_EQ(c.at(20, 9), px(kWhite));
    EXPECT_EQ(c.at(19, 10), px(kWhite));
    EXPECT_EQ(c.at(3, 2), px(kWhite));
}

TEST(Rectangles, ADashedFrameRunsRoundTheBoxWithItsGapsInTheBackground) {
    GdiSession s;
    Canvas c(s, 40, 20);
    c.pen(PS_DASH, 1, kRed);
    SetBkColor(c.m.dc, kBlue);
    SelectObject(c.m.dc, GetStockObject(NULL_BRUSH));
    Rectangle(c.m.dc, 2, 2, 38, 18);
    // The box is 36 by 16, and the four corners belong to two sides each, hence the - 4: 72 + 32 -
    // 4 = 100. Red and blue together must reach this number, so no frame pixel is skipped and the
    // background colour does not leak inside.
    size_t perimeter = 2 * 36 + 2 * 16 - 4;
    EXPECT_EQ(c.count(px(kRed)) + c.count(px(kBlue)), perimeter);
    EXPECT_GT(c.count(px(kBlue)), 0u);
    for (int x = 2; x < 20; ++x) // the first dash along the top
        EXPECT_EQ(c.at(x, 2), px(kRed)) << x;
    // The first dash is 18 pixels long, columns 2 to 19, so the gap opens at column 20.
    EXPECT_EQ(c.at(20, 2), px(kBlue));
    EXPECT_EQ(c.at(10, 10), px(kWhite));
}

// The same shapes on the screen of every display driver: the pen's colour as the screen shows
// it, and an inverted shape inverted again leaves the screen as it was.
TEST(Rectangles, EveryDisplayFormatTakesTheSameShapes) {
    for (DisplayKind kind : {DisplayKind::Vga, DisplayKind::Svga, DisplayKind::HiColor}) {
        SCOPED_TRACE(display_kind_name(kind));
        GdiSession s(kind, 64, 48);
        Surface& screen = s.display().surface();
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                screen.set(x, y, static_cast<uint32_t>((x * 7 + y * 3) & 0x0F));
        // The copy has to hold pixels of its own, because it is both the reference for the
        // comparisons and the source for restoring the screen.
        Surface before = screen;
        HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        HGDIOBJ old_pen = SelectObject(dc, CreatePen(PS_SOLID, 1, kRed));
        HGDIOBJ old_brush = SelectObject(dc, CreateSolidBrush(kBlue));
        Rectangle(dc, 3, 3, 30, 20);
        EXPECT_EQ(GetPixel(dc, 3, 3), kRed);
        EXPECT_EQ(GetPixel(dc, 29, 19), kRed);
        EXPECT_EQ(GetPixel(dc, 10, 10), kBlue);
        EXPECT_EQ(screen.get(30, 10), before.get(30, 10)); // right of the exclusive edge
        // screen is a reference, so the assignment writes the saved pixels back into the display's
        // own surface and removes the rectangle before the inversions begin.
        screen = before;
        SetROP2(dc, R2_NOT);
        // Two identical passes flip each touched pixel an even number of times, even where the
        // line crosses the ellipse. The single ellipse afterwards must leave a difference, which
        // shows that the passes were not equal just because nothing was drawn.
        for (int i = 0; i < 2; ++i) {
            Ellipse(dc, 1, 1, 63, 47);
            MoveTo(dc, 0, 47);
            LineTo(dc, 64, 0);
        }
        EXPECT_EQ(std::memcmp(before.data(), screen.data(), before.size_bytes()), 0);
        Ellipse(dc, 1, 1, 63, 47);
        EXPECT_NE(std::memcmp(before.data(), screen.data(), before.size_bytes()), 0);
        // Both objects are taken out of the context and deleted before the context itself goes.
        DeleteObject(SelectObject(dc, old_pen));
        DeleteObject(SelectObject(dc, old_brush));
        DeleteDC(dc);
    }
}

TEST(Ellipses, FillTheirBoxSymmetricallyAndTouchEveryEdge) {
    GdiSession s;
    // The boxes are 17 by 9, 20 by 20 and 2 by 11 pixels: odd sizes with a middle row and column,
    // even ones without, and a shape with hardly any inside. Each gets a new white canvas.
    for (RECT box : {RECT{2, 3, 19, 12}, RECT{0, 0, 20, 20}, RECT{4, 4, 6, 15}}) {
        Canvas c(s, 22, 22);
        c.brush(CreateSolidBrush(kRed));
        EXPECT_TRUE(Ellipse(c.m.dc, box.left, box.top, box.right, box.bottom));
        int minx = 99, miny = 99, maxx = -1, maxy = -1;
        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 22; ++x) {
                if (c.at(x, y) == px(kWhite))
                    continue;
                minx = std::min(minx, x), maxx = std::max(maxx, x);
                miny = std::min(miny, y), maxy = std::max(maxy, y);
                // Mirrors a pixel within the half-open box. For columns 2 to 18 the sum is 2 + 19
                // - 1 = 20, so column 2 pairs with 18 and column 10 with itself.
                int mx = box.left + box.right - 1 - x, my = box.top + box.bottom - 1 - y;
                EXPECT_EQ(c.at(mx, y), c.at(x, y)) << x << "," << y;
                EXPECT_EQ(c.at(x, my), c.at(x, y)) << x << "," << y;
            }
        EXPECT_EQ(minx, box.left);
        EXPECT_EQ(miny, box.top);
        EXPECT_EQ(maxx, box.right - 1);
        EXPECT_EQ(maxy, box.bottom - 1);
        // The outline is closed: the fill never touches the white outside.
        for (int y = 1; y < 21; ++y)
            for (int x = 1; x < 21; ++x) {
                // The loops leave out the canvas border so that all four neighbours can be read. A
                // red pixel next to a white one would mean a hole in the pen's outline.
                if (c.at(x, y) != px(kRed))
                    continue;
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                    EXPECT_NE(c.at(x + dx, y + dy), px(kWhite)) << x << "," << y;
            }
    }
}

TEST(Ellipses, APenWiderThanTheBoxLeavesNoRoomForTheBrush) {
    GdiSession s;
    Canvas c(s, 40, 40);
    c.brush(CreateSolidBrush(kRed));
    // Moving the edges of the box 10 to 22 inwards by 30 gives 40 and -8, an inner shape turned
    // inside out. It has to count as empty; swapping its sides would bring the brush back.
    c.pen(PS_INSIDEFRAME, 30, kBlue);
    Ellipse(c.m.dc, 10, 10, 22, 22);
    RoundRect(c.m.dc, 24, 24, 36, 36, 6, 6);
    EXPECT_EQ(c.count(px(kRed)), 0u);
    EXPECT_EQ(c.at(16, 16), px(kBlue));
    EXPECT_EQ(c.at(30, 30), px(kBlue));
    EXPECT_EQ(c.at(9, 16), px(kWhite));
}

TEST(Ellipses, AnXorEllipseDrawnTwiceLeavesNoTrace) {
    GdiSession s;
    Canvas c(s, 40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            c.m.surface().set(x, y, static_cast<uint32_t>(x * 5 + y * 977));
    Surface before = c.m.surface();
    c.pen(PS_SOLID, 4, RGB(0x55, 0x0F, 0xF0));
    c.brush(CreateHatchBrush(HS_DIAGCROSS, RGB(1, 2, 3)));
    // Since d ^ p ^ p is d, the second pass cancels the first wherever both give a pixel the same
    // colour. The overlaps of the three shapes do not matter, but the wide pen and the hatch must
    // fall on the same pixels both times.
    SetROP2(c.m.dc, R2_XORPEN);
    for (int i = 0; i < 2; ++i) {
        Ellipse(c.m.dc, 3, 2, 37, 27);
        RoundRect(c.m.dc, 5, 5, 30, 25, 9, 7);
        Pie(c.m.dc, 0, 0, 40, 30, 40, 0, 0, 15);
    }
    EXPECT_EQ(std::memcmp(before.data(), c.m.surface().data(), before.size_bytes()), 0);
}

TEST(Arcs, RunCounterclockwiseFromTheStartRayToTheEndRay) {
    GdiSession s;
    Canvas c(s, 41, 41);
    c.brush(CreateSolidBrush(kRed));
    // From the ray to the right to the ray upwards: the top right quarter.
    EXPECT_TRUE(Pie(c.m.dc, 0, 0, 41, 41, 40, 20, 20, 0));
    size_t filled = 0;
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x)
            if (c.at(x, y) != px(kWhite)) {
                ++filled;
                EXPECT_GE(x, 20) << x << "," << y;
                EXPECT_LE(y, 20) << x << "," << y;
            }
    // A quarter of a circle of radius 20.5 has an area of about 330 pixels. The tolerance of 40
    // leaves room for how the outline is rounded.
    EXPECT_NEAR(static_cast<double>(filled), M_PI * 20.5 * 20.5 / 4, 40.0);
    EXPECT_EQ(c.at(30, 10), px(kRed));

    // The same rays the other way round: three quarters, the top right one left out.
    c.m.surface().fill(px(kWhite));
    Chord(c.m.dc, 0, 0, 41, 41, 20, 0, 40, 20);
    EXPECT_EQ(c.at(10, 10), px(kRed));
    EXPECT_EQ(c.at(10, 30), px(kRed));
    EXPECT_EQ(c.at(30, 30), px(kRed));
    // The chord joins (20, 0) and (40, 20), where x - y is 20. At (33, 7) the difference is 26,
    // which lies on the cut-off side although it is still within the circle.
    EXPECT_EQ(c.at(33, 7), px(kWhite)); // beyond the chord
    // An arc draws only its outline, and nothing for a null pen.
    c.m.surface().fill(px(kWhite));
    Arc(c.m.dc, 0, 0, 41, 41, 0, 20, 40, 20);
    EXPECT_EQ(c.at(20, 40), px(kBlack)); // the lower half, counterclockwise from the left
    EXPECT_EQ(c.at(20, 0), px(kWhite));
    EXPECT_EQ(c.count(px(kRed)), 0u);
}

TEST(Polygons, AStarIsHollowWhenAlternateAndFullWhenWinding) {
    GdiSession s;
    Canvas c(s, 41, 41);
    SelectObject(c.m.dc, GetStockObject(NULL_PEN));
    SelectObject(c.m.dc, GetStockObject(BLACK_BRUSH));
    POINT star[5];
    for (int i = 0; i < 5; ++i) {
        // Each step turns by 144 degrees, so the path skips a corner every time and crosses
        // itself. It starts at the top, (20, 1), and the sine is subtracted because y grows
        // downwards.
        double a = M_PI / 2 + i * 4 * M_PI / 5;
        star[i] = {static_cast<short>(std::lround(20 + 19 * std::cos(a))),
                   static_cast<short>(std::lround(20 - 19 * std::sin(a)))};
    }
    EXPECT_EQ(GetPolyFillMode(c.m.dc), ALTERNATE);
    Polygon(c.m.dc, star, 5);
    // The path goes round the centre twice in the same direction. Two crossings are even, so the
    // alternate rule leaves a hole, while a winding number of 2 is not zero and gets filled.
    EXPECT_EQ(c.at(20, 21), px(kWhite)); // the centre pentagon
    EXPECT_EQ(c.at(20, 6), px(kBlack));  // a point of the star
    size_t alternate = c.count(px(kBlack));
    c.m.surface().fill(px(kWhite));
    SetPolyFillMode(c.m.dc, WINDING);
    Polygon(c.m.dc, star, 5);
    EXPECT_EQ(c.at(20, 21), px(kBlack));
    // The centre pentagon covers about 125 pixels, so a margin of 50 proves it was filled without
    // depending on how its edges are rounded.
    EXPECT_GT(c.count(px(kBlack)), alternate + 50);

    // Two squares in one PolyPolygon: the overlap is a hole only when alternate.
    const POINT squares[] = {{2, 2}, {12, 2}, {12, 12}, {2, 12},
                             {7, 7}, {17, 7}, {17, 17}, {7, 17}};
    const short counts[] = {4, 4};
    c.m.surface().fill(px(kWhite));
    SetPolyFillMode(c.m.dc, ALTERNATE);
    EXPECT_TRUE(PolyPolygon(c.m.dc, squares, counts, 2));
    EXPECT_EQ(c.at(9, 9), px(kWhite));
    // Each square fills 100 pixels and the 5 by 5 overlap drops out of both, which leaves 150.
    EXPECT_EQ(c.count(px(kBlack)), 2u * 100u - 2u * 25u);
    EXPECT_EQ(c.at(2, 2), px(kBlack));
    EXPECT_EQ(c.at(12, 3), px(kWhite)); // right edges are outside the fill
}

// Span sets hold exactly the pixels added, in any order (spans before, inside, across and after
// those a row has, rows above the first), less those subtracted and outside those intersected,
// as sorted spans that neither overlap nor touch.
TEST(SpanSets, AddSubtractAndIntersectAsPixelSets) {
    constexpr int W = 90, H = 12;
    std::mt19937 rng(3);
    for (int round = 0; round < 40; ++round) {
        // Builds a span set and a grid of booleans from the same random spans, so the grid can
        // serve as the expected answer. Clearing the grid first keeps rounds apart.
        auto random_set = [&](std::vector<std::vector<bool>>& model, int count) {
            SpanSet set;
            model.assign(H, std::vector<bool>(W, false));
            for (int i = 0; i < count; ++i) {
                int y = static_cast<int>(rng() % H), x0 = static_cast<int>(rng() % W);
                // Spans hold at least one pixel and are cut at the right edge: x0 = 89 always
                // gives 89 to 90. Odd rounds use lengths of 1 to 6, which leave many gaps, and
                // even rounds go up to 30, which makes spans overlap and merge.
                int x1 = std::min(W, x0 + 1 + static_cast<int>(rng() % (round % 2 ? 6 : 30)));
                set.add(y, x0, x1);
                for (int x = x0; x < x1; ++x)
                    model[static_cast<size_t>(y)][static_cast<size_t>(x)] = true;
            }
            return set;
        };
        std::vector<std::vector<bool>> a_model, b_model, c_model;
        SpanSet a = random_set(a_model, 60), b = random_set(b_model, 25),
                c = random_set(c_model, 80);
        a.subtract(b);
        a.intersect(c);
        for (int y = 0; y < H; ++y) {
            std::span<const Span> row = a.row(y);
            // The comparison is strict, so spans that merely touch fail as well: 2 to 5 followed
            // by 5 to 8 has to be stored as 2 to 8.
            for (size_t k = 1; k < row.size(); ++k)
                ASSERT_GT(row[k].x0, row[k - 1].x1) << "row " << y;
            for (int x = 0; x < W; ++x) {
                bool got = std::any_of(row.begin(), row.end(),
                                       [x](Span s) { return x >= s.x0 && x < s.x1; });
                auto at = [&](const auto& m) {
                    return m[static_cast<size_t>(y)][static_cast<size_t>(x)];
                };
                ASSERT_EQ(got, at(a_model) && !at(b_model) && at(c_model))
                    << "round " << round << " at " << x << "," << y;
            }
        }
    }
}

// A pixel is filled when its centre lies inside by the rule, counting the edges that cross its
// row left of it, each half-open at its lower end: many-edged, self-crossing polygons (edges
// starting and ending on row centres, flat ones, ones through several polygons) fill exactly so.
TEST(Polygons, EveryPixelIsInsideByTheRuleAtItsCentre) {
    std::mt19937 rng(11);
    for (int round = 0; round < 12; ++round) {
        // Rounds cycle through one, two and three polygons, whose crossings are counted together
        // as one shape.
        std::vector<std::vector<PointF>> polygons(1 + round % 3);
        for (auto& poly : polygons) {
            int n = 3 + static_cast<int>(rng() % 40);
            for (int i = 0; i < n; ++i) {
                // Half of the points on whole or half pixels, where rows and edges meet.
                double x = static_cast<double>(rng() % 600) / 10 - 5;
                double y = rng() % 2 ? static_cast<double>(rng() % 100) / 2 - 5
                                     : static_cast<double>(rng() % 500) / 10 - 5;
                poly.push_back({x, y});
            }
        }
        for (FillRule rule : {FillRule::Alternate, FillRule::Winding}) {
            // The points range from -5 to nearly 55 across and nearly 45 down, so the shapes stick
            // out of these bounds on every side.
            SpanSet filled = polygon_fill(polygons, rule, Rect{0, 0, 50, 40});
            for (int y = -8; y < 50; ++y)
                for (int x = -8; x < 60; ++x) {
                    double cy = y + 0.5;
                    int winding = 0, crossings = 0;
                    for (const auto& poly : polygons)
                        for (size_t i = 0; i < poly.size(); ++i) {
                            PointF p = poly[i], q = poly[(i + 1) % poly.size()];
                            // Edges are turned to run downwards and dir keeps the original
                            // direction for the winding count. A flat edge gets -1 too, which has
                            // no effect because it is skipped below.
                            int dir = q.y > p.y ? 1 : -1;
                            if (dir < 0)
                                std::swap(p, q);
                            // An edge counts from its upper end up to, but not including, its
                            // lower end. With a corner at y = 2.5 between an edge from 1 to 2.5
                            // and one from 2.5 to 4, the row centre 2.5 meets just the second, so
                            // the corner is not counted twice. Skipping flat edges also keeps the
                            // division below away from zero.
                            if (p.y == q.y || cy < p.y || cy >= q.y)
                                continue;
                            double at = p.x + (cy - p.y) / (q.y - p.y) * (q.x - p.x);
                            // True when the edge crosses at or left of the centre x + 0.5. A
                            // crossing at 3.5 gives 3, so pixel 3 is already past it; one at 3.6
                            // gives 4, so pixel 3 is not.
                            if (std::ceil(at - 0.5) <= x) {
                                winding += dir;
                                ++crossings;
                            }
                        }
                    bool inside = rule == FillRule::Winding ? winding != 0 : crossings % 2 != 0;
                    // Only rows are limited here: columns below 0 or from 50 on must still follow
                    // the rule, so the fill may not trim spans sideways. The loop also asks for
                    // rows above and below the bounds, which must come back empty.
                    bool within = y >= 0 && y < 40;
                    std::span<const Span> row = filled.row(y);
                    bool got = std::any_of(row.begin(), row.end(),
                                           [x](Span s) { return x >= s.x0 && x < s.x1; });
                    ASSERT_EQ(got, inside && within)
                        << "round " << round << " rule " << static_cast<int>(rule) << " at " << x
                        << "," << y;
                }
        }
    }
}

// Every binary raster operation over every pen and destination bit, on a monochrome bitmap,
// and over full colour values.
TEST(RasterOperations, EveryBinaryOperationCombinesPenAndDestinationAsNamed) {
    // Pairs an operation code with the formula it must follow. The formulas work on whole 32-bit
    // words, so every comparison first masks the result down to the bits of the pixel.
    struct Case {
        short rop;
        uint32_t (*f)(uint32_t p, uint32_t d);
    };
    const Case cases[] = {
        {R2_BLACK, [](uint32_t, uint32_t) { return 0u; }},
        {R2_NOTMERGEPEN, [](uint32_t p, uint32_t d) { return ~(p | d); }},
        {R2_MASKNOTPEN, [](uint32_t p, uint32_t d) { return ~p & d; }},
        {R2_NOTCOPYPEN, [](uint32_t p, uint32_t) { return ~p; }},
        {R2_MASKPENNOT, [](uint32_t p, uint32_t d) { return p & ~d; }},
        {R2_NOT, [](uint32_t, uint32_t d) { return ~d; }},
        {R2_XORPEN, [](uint32_t p, uint32_t d) { return p ^ d; }},
        {R2_NOTMASKPEN, [](uint32_t p, uint32_t d) { return ~(p & d); }},
        {R2_MASKPEN, [](uint32_t p, uint32_t d) { return p & d; }},
        {R2_NOTXORPEN, [](uint32_t p, uint32_t d) { return ~(p ^ d); }},
        {R2_NOP, [](uint32_t, uint32_t d) { return d; }},
        {R2_MERGENOTPEN, [](uint32_t p, uint32_t d) { return ~p | d; }},
        {R2_COPYPEN, [](uint32_t p, uint32_t) { return p; }},
        {R2_MERGEPENNOT, [](uint32_t p, uint32_t d) { return p | ~d; }},
        {R2_MERGEPEN, [](uint32_t p, uint32_t d) { return p | d; }},
        {R2_WHITE, [](uint32_t, uint32_t) { return 0xFFFFFFu; }},
    };
    GdiSession s;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rop);
        MemoryDc mono(s, PixelFormat::Mono1, 2, 2);
        for (uint32_t pen = 0; pen < 2; ++pen) {
            HGDIOBJ old = SelectObject(mono.dc, CreatePen(PS_SOLID, 1, pen ? kWhite : kBlack));
            EXPECT_EQ(SetROP2(mono.dc, k.rop), GetROP2(mono.dc));
            // Row pen gets destination bit 0 in column 0 and bit 1 in column 1, so one line of two
            // pixels tests this pen against both. On this bitmap black is 0 and white is 1.
            mono.surface().set(0, pen, 0);
            mono.surface().set(1, pen, 1);
            MoveTo(mono.dc, 0, static_cast<short>(pen));
            LineTo(mono.dc, 2, static_cast<short>(pen));
            for (uint32_t d = 0; d < 2; ++d)
                EXPECT_EQ(mono.surface().get(static_cast<int>(d), static_cast<int>(pen)),
                          k.f(pen, d) & 1)
                    << "pen " << pen << " dst " << d;
            DeleteObject(SelectObject(mono.dc, old));
        }
        Canvas c(s, 3, 1);
        const uint32_t dst[] = {0x0F0F0F, 0x123456, 0xFFFF00};
        for (int x = 0; x < 3; ++x)
            c.m.surface().set(x, 0, dst[x]);
        c.pen(PS_SOLID, 1, RGB(0x3C, 0xA5, 0x99)); // 0x3CA599 as a pixel
        SetROP2(c.m.dc, k.rop);
        MoveTo(c.m.dc, 0, 0);
        LineTo(c.m.dc, 3, 0);
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(c.at(x, 0), k.f(0x3CA599, dst[x]) & 0xFFFFFF) << x;
        // Calls the operation directly with 1010 as pen and 1100 as destination, whose four
        // columns hold every pairing of bits. For R2_XORPEN the result is 0110.
        EXPECT_EQ(apply_rop2(k.rop, 0xA, 0xC) & 0xF, k.f(0xA, 0xC) & 0xF);
    }
}

TEST(Clipping, DrawingStaysInsideTheSelectedClipRegion) {
    GdiSession s;
    Canvas c(s, 20, 20);
    HRGN a = CreateRectRgn(2, 2, 8, 8);
    HRGN b = CreateRectRgn(12, 12, 18, 18);
    // The combined region replaces a. It serves both as the clip and, through PtInRegion below, as
    // the expected outline.
    CombineRgn(a, a, b, RGN_OR);
    SelectClipRgn(c.m.dc, a);
    c.brush(CreateSolidBrush(kRed));
    Ellipse(c.m.dc, 0, 0, 20, 20);
    // The line follows x + y = 19, which passes between the two squares (sums up to 14 and from
    // 24), so none of it may appear.
    MoveTo(c.m.dc, 0, 19);
    LineTo(c.m.dc, 20, -1);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            if (PtInRegion(a, static_cast<short>(x), static_cast<short>(y)))
                continue;
            EXPECT_EQ(c.at(x, y), px(kWhite)) << x << "," << y;
        }
    EXPECT_EQ(c.at(5, 5), px(kRed));
    EXPECT_EQ(c.at(14, 14), px(kRed));
    EXPECT_EQ(GetPixel(c.m.dc, 5, 5), kRed);
    EXPECT_EQ(GetPixel(c.m.dc, 10, 10), CLR_INVALID);
    // Both calls refuse a point outside the clip. The raw read on the next line confirms that
    // nothing was written.
    EXPECT_EQ(SetPixel(c.m.dc, 10, 10, kBlue), CLR_INVALID);
    EXPECT_EQ(c.at(10, 10), px(kWhite));
    SelectClipRgn(c.m.dc, 0);
    DeleteObject(a);
    DeleteObject(b);
}

TEST(Pixels, SetPixelAnswersTheColourThePixelShows) {
    GdiSession s;
    MemoryDc mono(s, PixelFormat::Mono1, 4, 4);
    // The answer is the colour the pixel can actually hold, not the one asked for: light grey
    // turns white and dark grey turns black.
    EXPECT_EQ(SetPixel(mono.dc, 1, 1, RGB(200, 200, 200)), kWhite);
    EXPECT_EQ(SetPixel(mono.dc, 2, 1, RGB(40, 40, 40)), kBlack);
    EXPECT_EQ(GetPixel(mono.dc, 1, 1), kWhite);
    EXPECT_EQ(GetPixel(mono.dc, 4, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(mono.dc, -1, 0), CLR_INVALID);
}

TEST(Brushes, HatchGapsTakeTheBackgroundOnlyWhenOpaqueAndPatternsFollowTheOrigin) {
    GdiSession s;
    Canvas c(s, 16, 2);
    HBRUSH hatch = CreateHatchBrush(HS_VERTICAL, kRed);
    SetBkColor(c.m.dc, kBlue);
    RECT top{0, 0, 16, 1}, bottom{0, 1, 16, 2};
    FillRect(c.m.dc, &top, hatch);
    SetBkMode(c.m.dc, TRANSPARENT);
    FillRect(c.m.dc, &bottom, hatch);
    size_t lines = 0;
    for (int x = 0; x < 16; ++x) {
        // The column of the hatch line is taken from row 0 instead of being assumed, and row 1
        // must then have its line in the same place. Sixteen columns hold two lines, one in every
        // eight.
        bool line = c.at(x, 0) == px(kRed);
        lines += line;
        EXPECT_EQ(c.at(x, 0), px(line ? kRed : kBlue)) << x;
        EXPECT_EQ(c.at(x, 1), px(line ? kRed : kWhite)) << x;
    }
    EXPECT_EQ(lines, 2u);
    DeleteObject(hatch);

    // A checkerboard pattern moves with the brush origin.
    HBITMAP bits = CreateBitmap(8, 8, 1, 1, nullptr);
    // The bitmap is created without initial bits, so the test finds its surface through the handle
    // table and writes all 64 pixels itself.
    BitmapObject* bm = s.session().handles().find_as<BitmapObject>(bits);
    ASSERT_NE(bm, nullptr);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            bm->surface().set(x, y, (x + y) & 1);
    HBRUSH pattern = CreatePatternBrush(bits);
    SetBkMode(c.m.dc, OPAQUE);
    RECT all{0, 0, 16, 2};
    FillRect(c.m.dc, &all, pattern);
    uint32_t first = c.at(0, 0);
    SetBrushOrg(c.m.dc, 1, 0);
    // A brush takes up a new origin once it has been unrealized, so this call belongs between
    // SetBrushOrg and the next fill.
    UnrealizeObject(pattern);
    FillRect(c.m.dc, &all, pattern);
    // A shift by one column swaps the two colours of the checkerboard. Equal values at (0, 0) and
    // (1, 1) show that it is still a checkerboard.
    EXPECT_NE(c.at(0, 0), first);
    EXPECT_EQ(c.at(0, 0), c.at(1, 1));
    DeleteObject(pattern);
    DeleteObject(bits);
}

TEST(Fills, FloodFillStopsAtTheBorderOrTheEndOfTheSurfaceColour) {
    GdiSession s;
    Canvas c(s, 12, 12);
    SelectObject(c.m.dc, GetStockObject(NULL_BRUSH));
    Rectangle(c.m.dc, 2, 2, 10, 10);
    c.brush(CreateSolidBrush(kRed));
    EXPECT_TRUE(FloodFill(c.m.dc, 5, 5, kBlack));
    // The frame is 8 by 8 with a one-pixel outline, which leaves 6 by 6 inside.
    EXPECT_EQ(c.count(px(kRed)), 6u * 6u);
    EXPECT_FALSE(FloodFill(c.m.dc, 2, 2, kBlack)); // starts on the border
    EXPECT_TRUE(ExtFloodFill(c.m.dc, 0, 0, kWhite, FLOODFILLSURFACE));
    // The first fill took the inside and this one the outside, with the black frame between them,
    // so no white remains. Repeating the call fails because (0, 0) no longer has the colour it
    // names.
    EXPECT_EQ(c.count(px(kWhite)), 0u);
    EXPECT_FALSE(ExtFloodFill(c.m.dc, 0, 0, kWhite, FLOODFILLSURFACE));
    EXPECT_FALSE(ExtFloodFill(c.m.dc, 0, 0, kWhite, 7));
    EXPECT_FALSE(FloodFill(c.m.dc, 20, 0, kBlack));
}

TEST(Fills, RegionAndRectangleFillsFramesAndInversions) {
    GdiSession s;
    Canvas c(s, 20, 12);
    HRGN rgn = CreateRectRgn(2, 2, 10, 10);
    HRGN other = CreateRectRgn(8, 4, 16, 8);
    CombineRgn(rgn, rgn, other, RGN_OR);
    HBRUSH red = CreateSolidBrush(kRed);
    EXPECT_TRUE(FrameRgn(c.m.dc, rgn, red, 1, 1));
    // The frame runs inside the region along every edge, the notch included.
    EXPECT_EQ(c.at(2, 2), px(kRed));
    EXPECT_EQ(c.at(9, 2), px(kRed));
    EXPECT_EQ(c.at(9, 3), px(kRed));
    EXPECT_EQ(c.at(15, 5), px(kRed));
    EXPECT_EQ(c.at(5, 5), px(kWhite));
    EXPECT_EQ(c.at(9, 5), px(kWhite)); // where the two rectangles join
    EXPECT_EQ(c.at(16, 5), px(kWhite));
    EXPECT_TRUE(FillRgn(c.m.dc, rgn, red));
    // The regions hold 8 * 8 and 8 * 4 pixels and share 2 * 4, so the union has 88.
    EXPECT_EQ(c.count(px(kRed)), 64u + 32u - 8u);
    EXPECT_TRUE(InvertRgn(c.m.dc, rgn));
    EXPECT_EQ(c.count(px(kRed) ^ 0xFFFFFF), 88u);
    EXPECT_FALSE(FillRgn(c.m.dc, rgn, 0));
    EXPECT_FALSE(FrameRgn(c.m.dc, rgn, red, 0, 1));

    c.m.surface().fill(px(kWhite));
    RECT r{1, 1, 6, 4};
    EXPECT_EQ(FrameRect(c.m.dc, &r, red), 1);
    // A 5 by 3 rectangle with a one-pixel frame has a 3 by 1 inside, so 12 pixels are painted.
    EXPECT_EQ(c.count(px(kRed)), 5u * 3u - 3u);
    EXPECT_EQ(c.at(5, 3), px(kRed));
    EXPECT_EQ(c.at(2, 2), px(kWhite));
    InvertRect(c.m.dc, &r);
    EXPECT_EQ(c.at(2, 2), px(kBlack));
    EXPECT_EQ(c.at(1, 1), px(kRed) ^ 0xFFFFFF);
    EXPECT_EQ(FillRect(c.m.dc, &r, red), 1);
    EXPECT_EQ(c.count(px(kRed)), 15u);
    EXPECT_EQ(c.at(6, 1), px(kWhite));
    DeleteObject(red);
    DeleteObject(rgn);
    DeleteObject(other);
}

TEST(Fills, MonochromeSpansAcrossBytesTouchExactlyTheirPixels) {
    GdiSession s;
    MemoryDc mono(s, PixelFormat::Mono1, 40, 3);
    mono.surface().fill(0);
    // The first span starts and ends inside a byte with whole bytes between, the second is exactly
    // one byte, and the third is a single bit.
    const RECT spans[] = {{3, 0, 37, 1}, {8, 1, 16, 2}, {9, 2, 10, 3}};
    for (const RECT& r : spans)
        InvertRect(mono.dc, &r);
    // A hatch is one black column in eight on white: the per-pixel path beside whole bytes.
    HBRUSH hatch = CreateHatchBrush(HS_VERTICAL, RGB(0, 0, 0));
    RECT hatched{16, 2, 40, 3};
    FillRect(mono.dc, &hatched, hatch);
    DeleteObject(hatch);
    int black = 0;
    for (int x = 16; x < 40; ++x)
        black += mono.surface().get(x, 2) == 0;
    EXPECT_EQ(black, 3);
    // Row 2 is left out of this loop because it also holds the hatch; its single inverted pixel
    // and both neighbours are checked after it.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 40; ++x) {
            const RECT& r = spans[y];
            EXPECT_EQ(mono.surface().get(x, y), x >= r.left && x < r.right ? 1u : 0u) << x;
        }
    EXPECT_EQ(mono.surface().get(9, 2), 1u);
    EXPECT_EQ(mono.surface().get(10, 2), 0u);
    EXPECT_EQ(mono.surface().get(8, 2), 0u);
}

// Shapes far larger than the surface (a scaled mapping, far coordinates) draw only what shows,
// the same pixels as if nothing had been cut.
TEST(Drawing, ShapesBeyondTheSurfaceDrawWhatShowsOfThem) {
    GdiSession s;
    Canvas c(s, 40, 30);
    c.pen(PS_DOT, 1, kRed);
    SetBkMode(c.m.dc, TRANSPARENT);
    MoveTo(c.m.dc, -23, 2);
    LineTo(c.m.dc, 32000, 2);
    MoveTo(c.m.dc, -30000, -30000);
    LineTo(c.m.dc, 30000, 30000);
    // The dots keep the phase they have from the line's start, however far off it lies.
    auto dot = [](int step) { return (step / 3) % 2 == 0; };
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(c.at(x, 2), px(dot(x + 23) ? kRed : kWhite)) << x;
    // Starts at 3 because the horizontal line has already coloured the pixel at (2, 2), where the
    // two lines cross.
    for (int x = 3; x < 30; ++x)
        EXPECT_EQ(c.at(x, x), px(dot(x + 30000) ? kRed : kWhite)) << x;

    c.m.surface().fill(px(kWhite));
    SetMapMode(c.m.dc, MM_ANISOTROPIC);
    SetWindowExt(c.m.dc, 1, 1);
    SetViewportExt(c.m.dc, 32767, 32767);
    c.pen(PS_SOLID, 1, kBlack);
    c.brush(CreateSolidBrush(kBlue));
    // With 32767 pixels to the unit, the radius is about 32.8 million pixels. That no longer fits
    // 16 bits and its square does not fit 32, so the shape code has to calculate in wider types.
    Ellipse(c.m.dc, -1000, -1000, 1000, 1000);
    EXPECT_EQ(c.count(px(kBlue)), 40u * 30u);
    RoundRect(c.m.dc, 0, 0, 1000, 1000, 30000, 30000);
    Pie(c.m.dc, -1000, -1000, 1000, 1000, 1000, 0, 0, -1000);
    // The triangle encloses the whole canvas and repaints whatever the round rectangle and the pie
    // left there. The blue count that follows therefore checks this fill, and that the frame of
    // the large region stays out of view.
    const POINT tri[] = {{-1000, -1000}, {1000, -1000}, {0, 1000}};
    Polygon(c.m.dc, tri, 3);
    HRGN big = CreateRectRgn(-30000, -30000, 30000, 30000);
    FrameRgn(c.m.dc, big, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 2, 2);
    DeleteObject(big);
    EXPECT_EQ(c.count(px(kBlue)), 40u * 30u);
    c.pen(PS_SOLID, 30000, kBlack);
    MoveTo(c.m.dc, 0, 0);
    LineTo(c.m.dc, 1, 1);
    EXPECT_EQ(c.count(px(kBlack)), 40u * 30u);
}

// Seeded random calls of every drawing function, with any 16-bit arguments and mapping: each
// returns, and nothing outside the clip changes.
TEST(Drawing, RandomCallsStayInsideTheClip) {
    GdiSession s;
    Canvas c(s, 48, 32);
    std::mt19937 rng(1234);
    // any() covers the whole 16-bit range, near() stays between -16 and 63 around the canvas, and
    // coord() picks the wide range one time in four, so most shapes are partly visible.
    auto any = [&] { return static_cast<short>(rng()); };
    auto near = [&] { return static_cast<short>(static_cast<int>(rng() % 80) - 16); };
    auto coord = [&] { return rng() % 4 == 0 ? any() : near(); };
    HRGN clip = CreateRectRgn(8, 6, 40, 26);
    // The clip is set in device pixels before the mapping starts to change, so the final check can
    // use the same numbers, 8 to 40 and 6 to 26.
    SelectClipRgn(c.m.dc, clip);
    HRGN rgn = CreateRectRgn(0, 0, 1, 1);
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, kRed);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        // The mapping, pen, operation and brush stay for 25 rounds, which gives 16 different
        // states over the run.
        if (round % 25 == 0) {
            SetMapMode(c.m.dc, rng() % 2 ? MM_ANISOTROPIC : MM_TEXT);
            // One extent of each pair is kept positive while the other can be anything, zero and
            // negative values included.
            SetWindowExt(c.m.dc, static_cast<short>(rng() % 50 + 1), any());
            SetViewportExt(c.m.dc, any(), static_cast<short>(rng() % 50 + 1));
            SetWindowOrg(c.m.dc, near(), near());
            c.pen(static_cast<short>(rng() % 7),
                  static_cast<short>(rng() % 6 == 0 ? any() : rng() % 5), RGB(rng(), rng(), rng()));
            SetROP2(c.m.dc, static_cast<short>(rng() % 16 + 1));
            SetBkMode(c.m.dc, rng() % 2 ? OPAQUE : TRANSPARENT);
            // The hatch is selected directly because c.brush() would own it and delete it at the
            // next change, while later rounds still use it.
            SelectObject(c.m.dc, rng() % 2 ? hatch : GetStockObject(GRAY_BRUSH));
        }
        POINT pts[6];
        for (POINT& p : pts)
            p = {coord(), coord()};
        short counts[2] = {3, 3};
        RECT r{coord(), coord(), coord(), coord()};
        SetRectRgn(rgn, coord(), coord(), coord(), coord());
        switch (rng() % 14) {
        case 0:
            MoveTo(c.m.dc, coord(), coord());
            LineTo(c.m.dc, coord(), coord());
            break;
        case 1:
            Polyline(c.m.dc, pts, 6);
            break;
        case 2:
            Polygon(c.m.dc, pts, 6);
            break;
        case 3:
            PolyPolygon(c.m.dc, pts, counts, 2);
            break;
        case 4:
            Rectangle(c.m.dc, coord(), coord(), coord(), coord());
            break;
        case 5:
            RoundRect(c.m.dc, coord(), coord(), coord(), coord(), any(), coord());
            break;
        case 6:
            Ellipse(c.m.dc, coord(), coord(), coord(), coord());
            break;
        case 7:
            Arc(c.m.dc, coord(), coord(), coord(), coord(), coord(), coord(), coord(), coord());
            break;
        case 8:
            Pie(c.m.dc, coord(), coord(), coord(), coord(), coord(), coord(), coord(), coord());
            break;
        case 9:
            Chord(c.m.dc, coord(), coord(), coord(), coord(), coord(), coord(), coord(), coord());
            break;
        case 10:
            FloodFill(c.m.dc, coord(), coord(), RGB(rng(), rng(), rng()));
            break;
        case 11:
            FrameRgn(c.m.dc, rgn, hatch, coord(), coord());
            break;
        case 12:
            FillRect(c.m.dc, &r, hatch);
            FrameRect(c.m.dc, &r, hatch);
            InvertRect(c.m.dc, &r);
            break;
        case 13:
            SetPixel(c.m.dc, coord(), coord(), RGB(rng(), rng(), rng()));
            InvertRgn(c.m.dc, rgn);
            break;
        }
    }
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) {
            if (x >= 8 && x < 40 && y >= 6 && y < 26)
                continue;
            ASSERT_EQ(c.at(x, y), px(kWhite)) << x << "," << y;
        }
    // Without this the test would also pass if every call had refused to draw.
    EXPECT_LT(c.count(px(kWhite)), 48u * 32u); // and something was drawn inside
    // The context may still hold the hatch, so a stock brush replaces it before the hatch is
    // deleted.
    SelectObject(c.m.dc, GetStockObject(WHITE_BRUSH));
    SelectClipRgn(c.m.dc, 0);
    DeleteObject(clip);
    DeleteObject(rgn);
    DeleteObject(hatch);
}

TEST(Drawing, BadHandlesAndCountsAreRefused) {
    GdiSession s;
    Canvas c(s, 4, 4);
    const POINT pts[] = {{0, 0}, {3, 3}};
    EXPECT_FALSE(LineTo(0, 1, 1));
    EXPECT_FALSE(Rectangle(0xBEEF, 0, 0, 2, 2));
    EXPECT_FALSE(Polyline(c.m.dc, pts, 1));
    EXPECT_FALSE(Polygon(c.m.dc, nullptr, 3));
    // The counts add up to three points while the array holds two, so the call has to be refused
    // before the points are read.
    const short bad_counts[] = {2, 1};
    EXPECT_FALSE(PolyPolygon(c.m.dc, pts, bad_counts, 2));
    EXPECT_EQ(GetPixel(0, 0, 0), CLR_INVALID);
    EXPECT_EQ(FillRect(c.m.dc, nullptr, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    // The refused calls must also leave the canvas alone, so all 16 pixels are still white.
    EXPECT_EQ(c.count(px(kWhite)), 16u);
}

} // namespace
} // namespace w16::gdi

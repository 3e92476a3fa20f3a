// Regions: the algebra against pixel sets over a fixture set, the banded normal form, USER's
// screen regions over the same fixtures, the API's region calls, and clipping of drawing to
// visible and clip regions together.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "gdi/device_context.h"
#include "gdi/region.h"
#include "platform/gdi/gdi_session.h"
#include "user/screen_region.h"
#include "w16/api_gdi.h"

namespace w16::gdi {
namespace {

using testing::GdiSession;
using Pixels = std::set<std::pair<int, int>>;

Pixels pixels_of(const BandedRegion& r) {
    Pixels p;
    for (const Rect& rect : r.rects())
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                p.insert({x, y});
    return p;
}

Pixels pixels_of(const std::vector<Rect>& rects) {
    Pixels p;
    for (const Rect& rect : rects)
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                p.insert({x, y});
    return p;
}

Pixels apply(RegionOp op, const Pixels& a, const Pixels& b) {
    Pixels out;
    Pixels all = a;
    all.insert(b.begin(), b.end());
    for (const auto& p : all) {
        bool in_a = a.count(p), in_b = b.count(p);
        bool in = op == RegionOp::And    ? in_a && in_b
                  : op == RegionOp::Or   ? in_a || in_b
                  : op == RegionOp::Xor  ? in_a != in_b
                  : op == RegionOp::Diff ? in_a && !in_b
                                         : in_a;
        if (in)
            out.insert(p);
    }
    return out;
}

// The normal form: sorted bands of equal top and bottom, spans in a band apart and ordered,
// and no two touching bands with the same spans.
void expect_banded(const BandedRegion& r) {
    const auto& rects = r.rects();
    for (size_t i = 0; i < rects.size(); ++i) {
        ASSERT_FALSE(rects[i].empty());
        if (i == 0)
            continue;
        const Rect& p = rects[i - 1];
        const Rect& c = rects[i];
        if (c.top == p.top) {
            ASSERT_EQ(c.bottom, p.bottom);
            ASSERT_GT(c.left, p.right) << "spans of a band touch or overlap";
        } else {
            ASSERT_GE(c.top, p.bottom) << "bands overlap";
        }
    }
    // Bands with identical spans that touch would have been merged.
    std::vector<std::pair<Rect, std::vector<std::pair<int, int>>>> bands;
    for (const Rect& c : rects) {
        if (bands.empty() || bands.back().first.top != c.top)
            bands.push_back({c, {}});
        bands.back().second.push_back({c.left, c.right});
    }
    for (size_t i = 1; i < bands.size(); ++i) {
        if (bands[i].first.top == bands[i - 1].first.bottom) {
            ASSERT_NE(bands[i].second, bands[i - 1].second) << "unmerged bands";
        }
    }
}

const std::vector<std::vector<Rect>> kFixtures = {
    {},
    {{0, 0, 10, 10}},
    {{5, 5, 15, 15}},
    {{0, 0, 10, 10}, {10, 0, 20, 10}},                // touching side by side: one rectangle
    {{0, 0, 10, 5}, {0, 5, 10, 10}},                  // touching above each other: one rectangle
    {{0, 0, 20, 4}, {0, 4, 4, 20}},                   // an L
    {{2, 2, 18, 18}, {6, 6, 8, 30}, {-3, 9, 25, 11}}, // overlapping, crossing
    {{0, 0, 3, 3}, {6, 0, 9, 3}, {0, 6, 3, 9}, {6, 6, 9, 9}}, // a checkerboard of four
    {{4, 4, 6, 6}},                                           // inside others
    {{-10, -10, 40, 40}},                                     // around everything
};

TEST(RegionAlgebra, CombinationsMatchPixelSetsAndStayInNormalForm) {
    std::vector<BandedRegion> regions;
    for (const auto& rects : kFixtures) {
        regions.push_back(BandedRegion::from_rects(rects));
        expect_banded(regions.back());
        ASSERT_EQ(pixels_of(regions.back()), pixels_of(rects));
    }
    std::vector<std::pair<BandedRegion, Pixels>> results;
    for (const BandedRegion& a : regions)
        for (const BandedRegion& b : regions)
            for (RegionOp op :
                 {RegionOp::And, RegionOp::Or, RegionOp::Xor, RegionOp::Diff, RegionOp::Copy}) {
                BandedRegion r = BandedRegion::combine(a, b, op);
                expect_banded(r);
                Pixels expected = apply(op, pixels_of(a), pixels_of(b));
                ASSERT_EQ(pixels_of(r), expected);
                EXPECT_EQ(r.pixel_count(), expected.size());
                results.push_back({std::move(r), std::move(expected)});
            }
    // The normal form is unique: equal pixel sets, equal rectangles.
    for (size_t i = 0; i < results.size(); i += 7)
        for (size_t j = 0; j < results.size(); j += 5)
            ASSERT_EQ(results[i].first == results[j].first, results[i].second == results[j].second);
}

TEST(RegionAlgebra, IntersectWithRectangleAndQueries) {
    BandedRegion r = BandedRegion::from_rects(kFixtures[6]);
    const Rect cut{3, 3, 12, 12};
    BandedRegion c = r.intersect(cut);
    expect_banded(c);
    EXPECT_EQ(c, BandedRegion::combine(r, BandedRegion(cut), RegionOp::And));
    Pixels p = pixels_of(r);
    for (int y = -5; y < 32; ++y)
        for (int x = -5; x < 28; ++x)
            ASSERT_EQ(r.contains(x, y), p.count({x, y}) == 1) << x << "," << y;
    EXPECT_TRUE(r.intersects({7, 25, 8, 26}));
    EXPECT_FALSE(r.intersects({0, 25, 6, 40}));
    EXPECT_FALSE(r.intersects({7, 25, 7, 26})); // an empty rectangle meets nothing
    EXPECT_EQ(r.bounds(), (Rect{-3, 2, 25, 30}));
}

TEST(RegionApi, CombineReportsComplexityAndRegionsAnswerQueries) {
    GdiSession s;
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(20, 0, 30, 10);
    HRGN d = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(d, a, b, RGN_AND), NULLREGION);
    EXPECT_EQ(CombineRgn(d, a, b, RGN_OR), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(d, 25, 5));
    EXPECT_FALSE(PtInRegion(d, 15, 5));
    RECT probe{12, 2, 18, 8};
    EXPECT_FALSE(RectInRegion(d, &probe));
    probe.right = 21;
    EXPECT_TRUE(RectInRegion(d, &probe));
    RECT box;
    EXPECT_EQ(GetRgnBox(d, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 30);
    EXPECT_EQ(CombineRgn(d, a, 0, RGN_COPY), SIMPLEREGION);
    EXPECT_TRUE(EqualRgn(d, a));
    EXPECT_EQ(OffsetRgn(d, 20, 0), SIMPLEREGION);
    EXPECT_TRUE(EqualRgn(d, b));
    SetRectRgn(d, 5, 5, 1, 1); // corners in any order
    EXPECT_EQ(GetRgnBox(d, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.bottom, 5);

    // Wrong kinds, bad modes and stale handles are refused.
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    EXPECT_EQ(CombineRgn(d, a, pen, RGN_OR), ERROR);
    EXPECT_EQ(CombineRgn(d, a, b, 6), ERROR);
    EXPECT_EQ(CombineRgn(pen, a, b, RGN_OR), ERROR);
    DeleteObject(pen);
    DeleteObject(b);
    EXPECT_EQ(CombineRgn(d, a, b, RGN_OR), ERROR);
    EXPECT_FALSE(PtInRegion(b, 25, 5));
    EXPECT_EQ(GetRgnBox(b, &box), ERROR);
    DeleteObject(a);
    DeleteObject(d);
}

// USER's screen regions are the same algebra in the window manager's geometry: built a
// rectangle at a time, combined by adding, subtracting and intersecting, and moved, they hold
// the pixel sets of the same fixtures, in the banded normal form.
TEST(RegionAlgebra, ScreenRegionsHoldThePixelSetsOfTheirOperations) {
    auto screen = [](const std::vector<Rect>& rects) {
        user::ScreenRegion r;
        for (const Rect& rect : rects)
            r.add(rect);
        return r;
    };
    auto pixels = [](const user::ScreenRegion& r) { return pixels_of(r.rects()); };
    for (const auto& fa : kFixtures) {
        user::ScreenRegion a = screen(fa);
        const Pixels pa = pixels_of(fa);
        ASSERT_EQ(pixels(a), pa);
        expect_banded(a.banded());
        EXPECT_EQ(a.area(), static_cast<long long>(pa.size()));
        EXPECT_EQ(a.empty(), pa.empty());
        EXPECT_EQ(a.bounds(), a.banded().bounds());
        for (const auto& [x, y] : pa)
            ASSERT_TRUE(a.contains({x, y}));
        EXPECT_FALSE(a.contains({100, 100}));
        for (const auto& fb : kFixtures) {
            const user::ScreenRegion b = screen(fb);
            const Pixels pb = pixels_of(fb);
            user::ScreenRegion sum = a, difference = a, common = a;
            sum.add(b);
            difference.subtract(b);
            common.intersect(b);
            EXPECT_EQ(pixels(sum), apply(RegionOp::Or, pa, pb));
            EXPECT_EQ(pixels(difference), apply(RegionOp::Diff, pa, pb));
            EXPECT_EQ(pixels(common), apply(RegionOp::And, pa, pb));
            EXPECT_EQ(a.intersected(b).rects(), common.rects());
            if (fb.size() == 1) {
                const Rect r = fb[0];
                user::ScreenRegion cut = a;
                cut.subtract(r);
                EXPECT_EQ(cut.rects(), difference.rects());
                EXPECT_EQ(a.intersected(r).rects(), common.rects());
                EXPECT_EQ(a.intersects(r), !common.empty());
            }
        }
        user::ScreenRegion moved = a;
        moved.translate(3, -4);
        Pixels shifted;
        for (const auto& [x, y] : pa)
            shifted.insert({x + 3, y - 4});
        EXPECT_EQ(pixels(moved), shifted);
        moved.clear();
        EXPECT_TRUE(moved.empty());
    }
}

// The API's region handles over every pair of fixture regions and every mode, checked against
// the pixel sets: what CombineRgn answers, and what PtInRegion, RectInRegion, GetRgnBox,
// OffsetRgn and EqualRgn say of the result.
class RegionCalls : public ::testing::Test {
protected:
    // A region handle of the fixture's rectangles, built with RGN_OR as a program would.
    HRGN make(const std::vector<Rect>& rects) {
        HRGN out = CreateRectRgn(0, 0, 0, 0);
        for (const Rect& r : rects) {
            HRGN one = CreateRectRgn(static_cast<short>(r.left), static_cast<short>(r.top),
                                     static_cast<short>(r.right), static_cast<short>(r.bottom));
            CombineRgn(out, out, one, RGN_OR);
            DeleteObject(one);
        }
        return out;
    }
    static Pixels pixels_of(HRGN region) {
        Pixels p;
        for (int y = kLow; y < kHigh; ++y)
            for (int x = kLow; x < kHigh; ++x)
                if (PtInRegion(region, static_cast<short>(x), static_cast<short>(y)))
                    p.insert({x, y});
        return p;
    }
    // The complexity of a pixel set: none, one rectangle, or more.
    static short shape_of(const Pixels& p) {
        if (p.empty())
            return NULLREGION;
        Rect box = box_of(p);
        return p.size() == static_cast<size_t>(box.width()) * static_cast<size_t>(box.height())
                   ? SIMPLEREGION
                   : COMPLEXREGION;
    }
    static Rect box_of(const Pixels& p) {
        if (p.empty())
            return {};
        Rect box{p.begin()->first, p.begin()->second, p.begin()->first + 1, p.begin()->second + 1};
        for (const auto& [x, y] : p)
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                   std::max(box.bottom, y + 1)};
        return box;
    }
    // Every pixel any fixture, or a fixture moved by OffsetRgn below, can hold.
    static constexpr int kLow = -12, kHigh = 48;
    GdiSession session;
};

TEST_F(RegionCalls, CombineRgnAnswersTheComplexityOfThePixelSetItMakes) {
    struct Mode {
        short mode;
        RegionOp op;
    } const modes[] = {{RGN_AND, RegionOp::And},
                       {RGN_OR, RegionOp::Or},
                       {RGN_XOR, RegionOp::Xor},
                       {RGN_DIFF, RegionOp::Diff},
                       {RGN_COPY, RegionOp::Copy}};
    std::vector<HRGN> regions;
    std::vector<Pixels> sets;
    for (const auto& rects : kFixtures) {
        regions.push_back(make(rects));
        sets.push_back(pixels_of(regions.back()));
        ASSERT_EQ(sets.back(), w16::gdi::pixels_of(rects));
    }
    HRGN dest = CreateRectRgn(0, 0, 0, 0);
    for (size_t i = 0; i < regions.size(); ++i)
        for (size_t j = 0; j < regions.size(); ++j)
            for (const Mode& m : modes) {
                SCOPED_TRACE(::testing::Message() << i << " " << m.mode << " " << j);
                Pixels expected = apply(m.op, sets[i], sets[j]);
                ASSERT_EQ(CombineRgn(dest, regions[i], regions[j], m.mode), shape_of(expected));
                ASSERT_EQ(pixels_of(dest), expected);
                // The destination may be one of the sources.
                HRGN alias = make(kFixtures[i]);
                EXPECT_EQ(CombineRgn(alias, alias, regions[j], m.mode), shape_of(expected));
                EXPECT_TRUE(EqualRgn(alias, dest));
                DeleteObject(alias);
            }
    DeleteObject(dest);
    for (HRGN r : regions)
        DeleteObject(r);
}

TEST_F(RegionCalls, QueriesAnswerForThePixelSet) {
    const RECT probes[] = {{0, 0, 1, 1},  {9, 9, 10, 10},  {10, 10, 11, 11}, {3, 3, 6, 6},
                           {4, 0, 6, 30}, {-20, 5, 50, 6}, {20, 20, 30, 30}, {-5, -5, 0, 0},
                           {6, 3, 3, 6},  {7, 25, 8, 26},  {4, 4, 4, 9},     {12, -3, 14, 1}};
    std::vector<HRGN> regions;
    std::vector<Pixels> sets;
    for (const auto& rects : kFixtures) {
        regions.push_back(make(rects));
        sets.push_back(pixels_of(regions.back()));
    }
    for (size_t i = 0; i < regions.size(); ++i) {
        SCOPED_TRACE(i);
        const Pixels& p = sets[i];
        RECT box{1, 1, 1, 1};
        ASSERT_EQ(GetRgnBox(regions[i], &box), shape_of(p));
        Rect expected_box = box_of(p);
        EXPECT_EQ(Rect::from_api(box), expected_box);

        // RectInRegion: any pixel of the rectangle, whose corners may come in any order.
        for (const RECT& probe : probes) {
            Rect r = Rect::from_api(probe).normalized();
            bool any = false;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    any = any || p.count({x, y});
            EXPECT_EQ(RectInRegion(regions[i], &probe), any ? TRUE : FALSE)
                << probe.left << "," << probe.top << "," << probe.right << "," << probe.bottom;
        }

        // OffsetRgn moves every pixel and keeps the complexity; moved back, it is equal again.
        HRGN moved = make(kFixtures[i]);
        EXPECT_EQ(OffsetRgn(moved, 7, -2), shape_of(p));
        Pixels shifted;
        for (const auto& [x, y] : p)
            shifted.insert({x + 7, y - 2});
        EXPECT_EQ(pixels_of(moved), shifted);
        EXPECT_EQ(EqualRgn(moved, regions[i]), p.empty() ? TRUE : FALSE);
        OffsetRgn(moved, -7, 2);
        EXPECT_TRUE(EqualRgn(moved, regions[i]));
        DeleteObject(moved);

        // EqualRgn: the same pixels, however the rectangles were given.
        for (size_t j = 0; j < regions.size(); ++j)
            EXPECT_EQ(EqualRgn(regions[i], regions[j]), sets[i] == sets[j] ? TRUE : FALSE) << j;
    }
    // Handles that are no region are refused by every call.
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    RECT box, probe{0, 0, 5, 5};
    EXPECT_EQ(GetRgnBox(pen, &box), ERROR);
    EXPECT_EQ(OffsetRgn(pen, 1, 1), ERROR);
    EXPECT_EQ(PtInRegion(pen, 0, 0), FALSE);
    EXPECT_EQ(RectInRegion(pen, &probe), FALSE);
    EXPECT_EQ(EqualRgn(pen, regions[1]), FALSE);
    DeleteObject(pen);
    for (HRGN r : regions)
        DeleteObject(r);
}

TEST(Clipping, DrawingStaysInsideSurfaceVisibleRegionAndClipRegion) {
    GdiSession s(DisplayKind::Svga, 40, 30);
    Surface& screen = s.display().surface();
    screen.fill(0);
    // A window context at (10, 5) that sees two screen rectangles.
    BandedRegion visible = BandedRegion::from_rects({{10, 5, 30, 15}, {10, 15, 20, 25}});
    HDC dc = create_screen_dc(s.session(), {10, 5}, visible);
    ASSERT_NE(dc, 0);
    // Clip region in the window's coordinates: everything but a hole.
    HRGN clip = CreateRectRgn(0, 0, 100, 100);
    EXPECT_EQ(SelectClipRgn(dc, clip), COMPLEXREGION);
    DeleteObject(clip); // the context holds its own copy
    EXPECT_EQ(ExcludeClipRect(dc, 2, 2, 4, 4), COMPLEXREGION);
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 20);
    EXPECT_EQ(box.bottom, 20);
    EXPECT_FALSE(PtVisible(dc, 3, 3));
    EXPECT_TRUE(PtVisible(dc, 4, 3));

    ASSERT_TRUE(PatBlt(dc, -50, -50, 200, 200, WHITENESS));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            bool in = visible.contains(x, y) && !(x >= 12 && x < 14 && y >= 7 && y < 9);
            ASSERT_EQ(screen.get(x, y), in ? 255u : 0u) << x << "," << y;
        }

    // IntersectClipRect narrows; SelectClipRgn(0) removes the clip region again.
    EXPECT_EQ(IntersectClipRect(dc, 0, 0, 5, 5), COMPLEXREGION);
    EXPECT_EQ(SelectClipRgn(dc, 0), COMPLEXREGION); // the visible region is still complex
    EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.right, 20);
    DeleteDC(dc);
}

TEST(Clipping, SaveDcKeepsTheClipRegionAndRestoreDcBringsItBack) {
    GdiSession s(DisplayKind::Svga, 40, 30);
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 40);
    short level = SaveDC(dc);
    EXPECT_EQ(level, 1);
    IntersectClipRect(dc, 5, 5, 10, 10);
    SetTextColor(dc, RGB(1, 2, 3));
    EXPECT_EQ(SaveDC(dc), 2);
    EXPECT_EQ(IntersectClipRect(dc, 20, 20, 30, 30), NULLREGION);
    EXPECT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
    EXPECT_TRUE(RestoreDC(dc, level));
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_FALSE(RestoreDC(dc, 1)); // nothing saved any more
    EXPECT_FALSE(RestoreDC(dc, -1));
    DeleteDC(dc);
}

} // namespace
} // namespace w16::gdi

/*
 * Checks the rectangle helpers of the API against fixed results, with no session or window needed.
 * Tables and single calls cover empty, touching and inverted rectangles, and edges that overflow.
 */
#include <gtest/gtest.h>

#include "windows.h"

namespace {

RECT R(short l, short t, short r, short b) {
    return RECT{l, t, r, b};
}

bool same(const RECT& a, const RECT& b) {
    return EqualRect(&a, &b) != 0;
}

TEST(RectHelpers, IntersectAndUnionFollowTheApiForEmptyAndDisjointRectangles) {
    struct Case {
        RECT a, b;
        BOOL intersects;
        RECT intersection;
        RECT united;
    };
    // Right and bottom edges are exclusive, so rectangles that only touch at x = 10 do not
    // intersect. An inverted one such as (5, 5, 2, 2) counts as empty, and the union is then
    // simply the other rectangle.
    const Case cases[] = {
        {R(0, 0, 10, 10), R(5, 5, 15, 15), TRUE, R(5, 5, 10, 10), R(0, 0, 15, 15)},
        {R(0, 0, 10, 10), R(10, 0, 20, 10), FALSE, R(0, 0, 0, 0), R(0, 0, 20, 10)},
        {R(0, 0, 0, 0), R(3, 3, 4, 4), FALSE, R(0, 0, 0, 0), R(3, 3, 4, 4)},
        {R(5, 5, 2, 2), R(0, 0, 1, 1), FALSE, R(0, 0, 0, 0), R(0, 0, 1, 1)},
        {R(-20, -20, -10, -10), R(-15, -30, 0, -12), TRUE, R(-15, -20, -10, -12),
         R(-20, -30, 0, -10)},
    };
    for (const Case& c : cases) {
        RECT out;
        EXPECT_EQ(IntersectRect(&out, &c.a, &c.b), c.intersects);
        EXPECT_TRUE(same(out, c.intersection));
        UnionRect(&out, &c.a, &c.b);
        EXPECT_TRUE(same(out, c.united))
            << out.left << "," << out.top << "," << out.right << "," << out.bottom;
    }
}

TEST(RectHelpers, PointsAndOffsetsUseSixteenBitFields) {
    RECT r = R(0, 0, 10, 10);
    EXPECT_TRUE(PtInRect(&r, POINT{0, 0}));
    EXPECT_FALSE(PtInRect(&r, POINT{10, 5})) << "right and bottom are outside";
    RECT wide = R(32000, 0, 32700, 10);
    // 32700 + 100 = 32800 does not fit a signed 16-bit field and becomes 32800 - 65536 = -32736.
    OffsetRect(&wide, 100, 0);
    EXPECT_EQ(wide.left, 32100);
    EXPECT_EQ(wide.right, -32736) << "the right edge wraps as a 16-bit field does";
    InflateRect(&r, 2, 3);
    EXPECT_TRUE(same(r, R(-2, -3, 12, 13)));
    EXPECT_TRUE(IsRectEmpty(nullptr));
    SetRectEmpty(&r);
    EXPECT_TRUE(IsRectEmpty(&r));
}

} // namespace

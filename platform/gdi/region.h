// A region as a set of pixels: non-overlapping rectangles kept in bands. Rectangles are sorted
// by top, then left; the rectangles of one band share top and bottom, never touch or overlap
// within the band, and two vertically adjacent bands with the same spans are merged. So two
// regions covering the same pixels have the same rectangles, and equality is a comparison.
#pragma once

#include <cstddef>
#include <vector>

#include "gdi/geometry.h"

namespace w16::gdi {

enum class RegionOp { And, Or, Xor, Diff, Copy };

// The complexity the API reports: NULLREGION 1, SIMPLEREGION 2, COMPLEXREGION 3.
enum class RegionShape { Null = 1, Simple = 2, Complex = 3 };

class BandedRegion {
public:
    BandedRegion() = default;
    explicit BandedRegion(const Rect& rect);

    static BandedRegion combine(const BandedRegion& a, const BandedRegion& b, RegionOp op);
    // A region made of any rectangles, overlapping or not.
    static BandedRegion from_rects(const std::vector<Rect>& rects);

    const std::vector<Rect>& rects() const { return m_rects; }
    bool empty() const { return m_rects.empty(); }
    RegionShape shape() const;
    Rect bounds() const;

    void offset(int dx, int dy);
    bool contains(int x, int y) const;
    // Whether any pixel of `rect` lies in the region.
    bool intersects(const Rect& rect) const;
    BandedRegion intersect(const Rect& rect) const;
    size_t pixel_count() const;

    bool operator==(const BandedRegion&) const = default;

private:
    std::vector<Rect> m_rects;
};

} // namespace w16::gdi

// A set of screen pixels: the window manager's update regions, visible regions and uncovered
// areas. It is GDI's banded region, the one region algebra of the platform, in the window
// manager's geometry: the same pixels always have the same rectangles, and a window's visible
// region goes to its device context as it is.
#pragma once

#include <vector>

#include "gdi/region.h"
#include "user/geometry.h"

namespace w16::user {

class ScreenRegion {
public:
    ScreenRegion() = default;
    explicit ScreenRegion(const Rect& rect) : m_region(rect) {}

    bool empty() const { return m_region.empty(); }
    // The rectangles, banded: sorted by top then left, apart within a band.
    const std::vector<Rect>& rects() const { return m_region.rects(); }
    Rect bounds() const { return m_region.bounds(); }
    bool contains(Point p) const { return m_region.contains(p.x, p.y); }
    bool intersects(const Rect& rect) const { return m_region.intersects(rect); }
    long long area() const { return static_cast<long long>(m_region.pixel_count()); }
    const gdi::BandedRegion& banded() const { return m_region; }

    void clear() { m_region = {}; }
    void add(const Rect& rect) { combine(gdi::BandedRegion(rect), gdi::RegionOp::Or); }
    void add(const ScreenRegion& other) { combine(other.m_region, gdi::RegionOp::Or); }
    void subtract(const Rect& rect) { combine(gdi::BandedRegion(rect), gdi::RegionOp::Diff); }
    void subtract(const ScreenRegion& other) { combine(other.m_region, gdi::RegionOp::Diff); }
    void intersect(const Rect& rect) { m_region = m_region.intersect(rect); }
    void intersect(const ScreenRegion& other) { combine(other.m_region, gdi::RegionOp::And); }
    void translate(int dx, int dy) { m_region.offset(dx, dy); }

    ScreenRegion intersected(const Rect& rect) const {
        ScreenRegion out = *this;
        out.intersect(rect);
        return out;
    }
    ScreenRegion intersected(const ScreenRegion& other) const {
        ScreenRegion out = *this;
        out.intersect(other);
        return out;
    }

private:
    void combine(const gdi::BandedRegion& other, gdi::RegionOp op) {
        m_region = gdi::BandedRegion::combine(m_region, other, op);
    }

    gdi::BandedRegion m_region;
};

} // namespace w16::user

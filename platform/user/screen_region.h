// A set of screen pixels kept as non-overlapping rectangles: the window manager's update
// regions, visible regions and uncovered areas. Small by nature (a few rectangles per window),
// so the operations are plain and quadratic.
#pragma once

#include <vector>

#include "user/geometry.h"

namespace w16::user {

class ScreenRegion {
public:
    ScreenRegion() = default;
    explicit ScreenRegion(const Rect& rect) { add(rect); }

    bool empty() const { return m_rects.empty(); }
    const std::vector<Rect>& rects() const { return m_rects; }
    Rect bounds() const;
    bool contains(Point p) const;
    bool intersects(const Rect& rect) const;
    long long area() const;

    void clear() { m_rects.clear(); }
    void add(const Rect& rect);
    void add(const ScreenRegion& other);
    void subtract(const Rect& rect);
    void subtract(const ScreenRegion& other);
    void intersect(const Rect& rect);
    void intersect(const ScreenRegion& other);
    void translate(int dx, int dy);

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
    std::vector<Rect> m_rects;
};

} // namespace w16::user

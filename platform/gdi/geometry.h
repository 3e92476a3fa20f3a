// Points and rectangles of the platform, GDI's devices and USER's screen alike: plain ints, so
// that device arithmetic never wraps before it is clipped, converted to and from the API's 16-bit
// RECT at the edge. Rectangles are right- and bottom-exclusive, as every RECT of the API.
#pragma once

#include <algorithm>

#include "w16/api_types.h"

namespace w16::gdi {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    static Rect from_size(int x, int y, int width, int height) {
        return {x, y, x + width, y + height};
    }
    static Rect from_api(const RECT& rect) {
        return {rect.left, rect.top, rect.right, rect.bottom};
    }
    RECT to_api() const {
        return {static_cast<short>(left), static_cast<short>(top), static_cast<short>(right),
                static_cast<short>(bottom)};
    }

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool contains(Point p) const { return contains(p.x, p.y); }
    bool contains(const Rect& r) const {
        return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
    }
    bool intersects(const Rect& r) const { return !intersected(r).empty(); }
    Rect intersected(const Rect& r) const {
        Rect out{std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
                 std::min(bottom, r.bottom)};
        return out.empty() ? Rect{} : out;
    }
    Rect translated(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    Rect inflated(int dx, int dy) const { return {left - dx, top - dy, right + dx, bottom + dy}; }
    // The same rectangle with left <= right and top <= bottom.
    Rect normalized() const {
        return {std::min(left, right), std::min(top, bottom), std::max(left, right),
                std::max(top, bottom)};
    }
    Point origin() const { return {left, top}; }
    bool operator==(const Rect&) const = default;
};

} // namespace w16::gdi

// The geometry of the drawing calls as pixel sets: each shape becomes the spans of the pixels it
// covers, row by row, in surface coordinates. Nothing here touches a surface; the painter lays
// the spans down afterwards with a pen or brush and a raster operation, once per pixel, so an
// XOR pen never cancels itself where two parts of a shape overlap.
//
// Conventions: a Rect is a box of pixel edges (right and bottom exclusive); continuous
// coordinates put pixel (x, y) at [x, x + 1) x [y, y + 1), and a pixel belongs to a filled area
// when its centre (x + 0.5, y + 0.5) lies inside it (an edge at the left or top is inside, one at
// the right or bottom outside, so shapes that share an edge never share a pixel).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "gdi/geometry.h"

namespace w16::gdi {

struct Span {
    int x0 = 0; // first pixel
    int x1 = 0; // one past the last
    bool operator==(const Span&) const = default;
};

// One row's spans, contiguous. Most rows of a shape hold one or two spans: those are kept in
// the row itself, and only a longer row takes memory of its own, so a shape of thousands of rows
// costs no allocation per row.
class SpanRow {
public:
    SpanRow() = default;
    SpanRow(const SpanRow& other) { assign(other.begin(), other.end()); }
    SpanRow(SpanRow&& other) noexcept { take(other); }
    SpanRow& operator=(const SpanRow& other) {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    SpanRow& operator=(SpanRow&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    SpanRow& operator=(std::span<const Span> spans) {
        assign(spans.data(), spans.data() + spans.size());
        return *this;
    }
    ~SpanRow() { release(); }

    Span* begin() { return data(); }
    Span* end() { return data() + m_size; }
    const Span* begin() const { return data(); }
    const Span* end() const { return data() + m_size; }
    bool empty() const { return m_size == 0; }
    size_t size() const { return m_size; }
    Span& back() { return data()[m_size - 1]; }
    operator std::span<const Span>() const { return {data(), m_size}; }

    void push_back(Span s) {
        reserve(m_size + 1);
        data()[m_size++] = s;
    }
    Span* insert(Span* at, Span s) {
        size_t index = static_cast<size_t>(at - data());
        reserve(m_size + 1);
        Span* d = data();
        std::copy_backward(d + index, d + m_size, d + m_size + 1);
        d[index] = s;
        ++m_size;
        return d + index;
    }
    void erase(Span* first, Span* last) {
        Span* e = end();
        std::copy(last, e, first);
        m_size -= static_cast<size_t>(last - first);
    }

private:
    static constexpr size_t kInline = 2;

    Span* data() { return m_heap ? m_heap : m_inline; }
    const Span* data() const { return m_heap ? m_heap : m_inline; }
    void reserve(size_t n) {
        size_t capacity = m_heap ? m_capacity : kInline;
        if (n <= capacity)
            return;
        size_t grown = std::max(n, 2 * capacity);
        Span* bigger = new Span[grown];
        std::copy(begin(), end(), bigger);
        delete[] m_heap;
        m_heap = bigger;
        m_capacity = grown;
    }
    void assign(const Span* first, const Span* last) {
        m_size = 0;
        reserve(static_cast<size_t>(last - first));
        std::copy(first, last, data());
        m_size = static_cast<size_t>(last - first);
    }
    void take(SpanRow& other) {
        m_size = other.m_size;
        if (other.m_heap) {
            m_heap = other.m_heap;
            m_capacity = other.m_capacity;
            other.m_heap = nullptr;
        } else {
            m_heap = nullptr;
            std::copy(other.m_inline, other.m_inline + other.m_size, m_inline);
        }
        other.m_size = 0;
    }
    void release() {
        delete[] m_heap;
        m_heap = nullptr;
    }

    Span* m_heap = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0; // of m_heap
    Span m_inline[kInline];
};

// A set of pixels as sorted, disjoint, non-touching spans per row.
class SpanSet {
public:
    bool empty() const;
    int top() const { return m_top; }
    // One past the last row that may hold spans.
    int bottom() const { return m_top + static_cast<int>(m_rows.size()); }
    std::span<const Span> row(int y) const;

    void add(int y, int x0, int x1);
    void add(const SpanSet& other);
    void add_rect(const Rect& r);
    void subtract(const SpanSet& other);
    void intersect(const SpanSet& other);
    // Keeps, in row y, only what lies inside `allowed` (sorted, disjoint spans).
    void restrict_row(int y, std::span<const Span> allowed);

private:
    SpanRow* row_for(int y);

    int m_top = 0;
    std::vector<SpanRow> m_rows;
};

// The shape functions make only the rows within a limit: the clip's bounds with a margin, so
// that a shape far larger than the surface (a scaled mapping mode) costs only what shows.
inline constexpr Rect kNoLimit{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};

struct PointF {
    double x = 0;
    double y = 0;
};

enum class FillRule { Alternate = 1, Winding = 2 };

// The interior of one or more closed polygons (continuous coordinates; the last point joins the
// first), filled by the rule.
SpanSet polygon_fill(std::span<const std::vector<PointF>> polygons, FillRule rule,
                     const Rect& limit = kNoLimit);

// The pixels of an axis-aligned ellipse through centre and radii (continuous coordinates). Every
// row the ellipse crosses keeps at least its middle pixel, so thin ellipses stay unbroken.
SpanSet ellipse_fill(PointF centre, double rx, double ry, const Rect& limit = kNoLimit);
// The ellipse inscribed in a box of pixel edges; nothing for an empty (or inverted) box.
SpanSet ellipse_fill(const Rect& box, const Rect& limit = kNoLimit);
// A rectangle whose corners are quarters of an ellipse `corner_w` x `corner_h` wide; nothing
// for an empty box.
SpanSet round_rect_fill(const Rect& box, int corner_w, int corner_h, const Rect& limit = kNoLimit);
// The outer pixels of a filled area: those with a neighbour (of eight) outside it. One pixel
// wide, connected, and inside the area.
SpanSet boundary_of(const SpanSet& fill);

// The pixels of a segment as a one-pixel line: from `a`, excluded `b`, one per step of the
// longer axis; f(x, y, step) is called for the steps whose pixels may lie within `limit`, so a
// line far longer than the surface costs only what it crosses of it.
template <class F> void for_each_line_pixel(Point a, Point b, const Rect& limit, F&& f) {
    int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
    int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    bool x_major = ax >= ay;
    int64_t major = x_major ? ax : ay, minor = x_major ? ay : ax;
    int s_major = (x_major ? dx : dy) < 0 ? -1 : 1, s_minor = (x_major ? dy : dx) < 0 ? -1 : 1;
    int64_t a_major = x_major ? a.x : a.y, a_minor = x_major ? a.y : a.x;
    int64_t lo_major = x_major ? limit.left : limit.top;
    int64_t hi_major = x_major ? limit.right : limit.bottom;
    int64_t lo_minor = x_major ? limit.top : limit.left;
    int64_t hi_minor = x_major ? limit.bottom : limit.right;
    // The steps whose major coordinate lies within the limit ...
    int64_t i0 = 0, i1 = major;
    if (s_major > 0) {
        i0 = std::max(i0, lo_major - a_major);
        i1 = std::min(i1, hi_major - a_major);
    } else {
        i0 = std::max(i0, a_major - (hi_major - 1));
        i1 = std::min(i1, a_major - lo_major + 1);
    }
    // ... and whose minor coordinate may (a step or two of slack for the rounding).
    int64_t m_lo = s_minor > 0 ? lo_minor - a_minor : a_minor - hi_minor + 1;
    int64_t m_hi = s_minor > 0 ? hi_minor - a_minor : a_minor - lo_minor + 1;
    if (minor > 0) {
        i0 = std::max(i0, (m_lo - 1) * major / minor - 1);
        i1 = std::min(i1, (m_hi + 1) * major / minor + 2);
    } else if (m_lo > 0 || m_hi <= 0) {
        return;
    }
    if (i0 >= i1)
        return;
    // The minor offset of step i is floor((2 minor i + major + tie) / (2 major)), with ties
    // going the minor axis' way when it runs forward.
    int64_t tie = s_minor > 0 ? 0 : -1;
    int64_t k = (2 * minor * i0 + major + tie) / (2 * major);
    int64_t err = 2 * minor - major + 2 * minor * i0 - 2 * major * k;
    for (int64_t i = i0; i < i1; ++i) {
        int64_t p_major = a_major + s_major * i, p_minor = a_minor + s_minor * k;
        if (x_major)
            f(static_cast<int>(p_major), static_cast<int>(p_minor), static_cast<int>(i));
        else
            f(static_cast<int>(p_minor), static_cast<int>(p_major), static_cast<int>(i));
        if (err > 0 || (err == 0 && s_minor > 0)) {
            ++k;
            err -= 2 * major;
        }
        err += 2 * minor;
    }
}
// The number of pixels a one-pixel segment has (its steps).
inline int line_steps(Point a, Point b) {
    return std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
}

// A segment drawn with a round pen `width` pixels wide between the centres of pixels a and b
// (both ends included, round caps).
SpanSet wide_segment(Point a, Point b, int width, const Rect& limit = kNoLimit);

// A half-plane of the pixel centres: a * x + b * y + c >= 0.
struct HalfPlane {
    double a = 0;
    double b = 0;
    double c = 0;
};
// The part of an elliptic area between two rays from `centre`, going counterclockwise on the
// screen from the ray through `start` to the ray through `end` (equal rays: the whole area).
void restrict_to_sector(SpanSet& set, PointF centre, PointF start, PointF end);
void restrict_to_half_plane(SpanSet& set, const HalfPlane& plane);
// The half-plane on the left of the directed line from p to q, as the screen shows it
// (counterclockwise side).
HalfPlane left_of(PointF p, PointF q);
// Where the ray from the ellipse's centre through `towards` meets the ellipse.
PointF ellipse_point_towards(PointF centre, double rx, double ry, PointF towards);
// The angle of `p` around `centre`, counterclockwise as the screen shows it, from 0 to 2 pi.
double screen_angle(PointF centre, PointF p);

} // namespace w16::gdi

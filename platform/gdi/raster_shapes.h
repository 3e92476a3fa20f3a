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

#include <cstdint>
#include <span>
#include <vector>

#include "gdi/geometry.h"

namespace w16::gdi {

struct Span {
    int x0 = 0; // first pixel
    int x1 = 0; // one past the last
    bool operator==(const Span&) const = default;
};

// A set of pixels as sorted, disjoint, non-touching spans per row.
class SpanSet {
public:
    bool empty() const;
    int top() const { return m_top; }
    // One past the last row that may hold spans.
    int bottom() const { return m_top + static_cast<int>(m_rows.size()); }
    std::span<const Span> row(int y) const;
    size_t pixel_count() const;
    bool contains(int x, int y) const;

    void add(int y, int x0, int x1);
    void add(const SpanSet& other);
    void add_rect(const Rect& r);
    void subtract(const SpanSet& other);
    // Keeps, in row y, only what lies inside `allowed` (sorted, disjoint spans).
    void restrict_row(int y, std::span<const Span> allowed);

private:
    std::vector<Span>* row_for(int y);

    int m_top = 0;
    std::vector<std::vector<Span>> m_rows;
};

struct PointF {
    double x = 0;
    double y = 0;
};

enum class FillRule { Alternate = 1, Winding = 2 };

// The interior of one or more closed polygons (continuous coordinates; the last point joins the
// first), filled by the rule.
SpanSet polygon_fill(std::span<const std::vector<PointF>> polygons, FillRule rule);

// The pixels of an axis-aligned ellipse through centre and radii (continuous coordinates). Every
// row the ellipse crosses keeps at least its middle pixel, so thin ellipses stay unbroken.
SpanSet ellipse_fill(PointF centre, double rx, double ry);
// The ellipse inscribed in a box of pixel edges.
SpanSet ellipse_fill(const Rect& box);
// A rectangle whose corners are quarters of an ellipse `corner_w` x `corner_h` wide.
SpanSet round_rect_fill(const Rect& box, int corner_w, int corner_h);
// The outer pixels of a filled area: those with a neighbour (of eight) outside it. One pixel
// wide, connected, and inside the area.
SpanSet boundary_of(const SpanSet& fill);

// The pixels of a segment as a one-pixel line: from `a`, excluded `b`, one per step of the
// longer axis.
template <class F> void for_each_line_pixel(Point a, Point b, F&& f) {
    int dx = b.x - a.x, dy = b.y - a.y;
    int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    int ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    int x = a.x, y = a.y;
    if (ax >= ay) {
        int err = 2 * ay - ax;
        for (int i = 0; i < ax; ++i) {
            f(x, y);
            if (err > 0 || (err == 0 && sy > 0)) {
                y += sy;
                err -= 2 * ax;
            }
            err += 2 * ay;
            x += sx;
        }
    } else {
        int err = 2 * ax - ay;
        for (int i = 0; i < ay; ++i) {
            f(x, y);
            if (err > 0 || (err == 0 && sx > 0)) {
                x += sx;
                err -= 2 * ay;
            }
            err += 2 * ax;
            y += sy;
        }
    }
}

// A segment drawn with a round pen `width` pixels wide between the centres of pixels a and b
// (both ends included, round caps).
SpanSet wide_segment(Point a, Point b, int width);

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

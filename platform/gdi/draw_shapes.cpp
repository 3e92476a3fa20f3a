/*
 * Draws lines, polygons, boxes, curves and regions given in logical coordinates onto a device
 * context's surface. Shapes are mapped to surface pixels first and built as span sets, mostly
 * limited to the area around the clip. Those with a pen end in paint_parts, which keeps the brush
 * off the pen's pixels; region and rectangle fills hand their area to a painter directly.
 * Single-pixel access and the search of a flood fill go to the surface themselves and so test the
 * clip on their own.
 */
#include "gdi/draw_shapes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gdi/device_context.h"
#include "gdi/draw_painter.h"
#include "gdi/draw_pen.h"
#include "gdi/gdi_object.h"
#include "gdi/raster.h"

namespace w16::gdi {

namespace {

constexpr uint32_t kInvalidColor = 0xFFFFFFFF;

bool opaque(const DeviceContext& dc) {
    return dc.state().bk_mode == BkMode::Opaque;
}

// The pixels worth making: the clip's bounds, with a margin for the one edge effect of a shape
// cut off there (the outline that a one-pixel pen finds along the cut).
Rect work_area(const DeviceContext& dc) {
    Rect b = dc.clip().bounds();
    // Growing an empty clip by the margin would turn it into a box with pixels in it.
    if (b.empty())
        return {};
    return {b.left - 2, b.top - 2, b.right + 2, b.bottom + 2};
}

// Lays down a shape: the brush over its interior, then the pen's pixels, then (opaque
// background) the gaps of a dashed pen in the background colour.
void paint_parts(DeviceContext& dc, SpanSet* interior, const Stroke& stroke, const DrawPen& pen) {
    DrawPainter painter(dc, dc.state().rop2);
    if (interior) {
        // Pen pixels leave the interior first, because an operation such as R2_XORPEN would
        // otherwise mix brush and pen there. Gaps leave it only in opaque mode, where they get the
        // background colour; in transparent mode any brush under them stays visible.
        interior->subtract(stroke.on);
        if (opaque(dc))
            interior->subtract(stroke.off);
        RealizedBrush brush = realize_brush(dc, dc.brush());
        painter.paint(*interior, brush, !opaque(dc));
    }
    if (pen.null())
        return;
    painter.paint(stroke.on, pen.pixel());
    if (opaque(dc) && !stroke.off.empty())
        painter.paint(stroke.off, dc.map_color(dc.state().bk_color));
}

// The box a pen of width w occupies around a shape's box: centred on the outline, or inside it.
Rect pen_outer(const Rect& box, const DrawPen& pen) {
    // The odd pixel of an even width goes to the left and top. For w = 4 the box grows by 2 on the
    // left and 1 on the right; deflating by 4 then leaves a hole from left + 2 to right - 3, which
    // keeps each side 4 pixels wide.
    int w = pen.width();
    if (pen.null() || pen.inside_frame() || w == 1)
        return box;
    return {box.left - w / 2, box.top - w / 2, box.right + (w - 1) / 2, box.bottom + (w - 1) / 2};
}

Rect deflate(const Rect& r, int by) {
    return {r.left + by, r.top + by, r.right - by, r.bottom - by};
}

PointF centre_of(const Rect& r) {
    return {(static_cast<double>(r.left) + r.right) / 2,
            (static_cast<double>(r.top) + r.bottom) / 2};
}

// floor, because a cast alone rounds toward zero and would put -0.5 in pixel 0 instead of -1.
Point pixel_at(PointF p) {
    return {static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y))};
}

PointF pixel_centre(Point p) {
    return {p.x + 0.5, p.y + 0.5};
}

std::vector<Point> to_surface(const DeviceContext& dc, std::span<const Point> logical) {
    std::vector<Point> out;
    out.reserve(logical.size());
    for (Point p : logical)
        out.push_back(dc.to_surface(p));
    return out;
}

// An open path with the selected pen: one-pixel pens straight onto the surface, wider ones
// gathered first so that their overlaps are drawn once.
void draw_path(DeviceContext& dc, std::span<const Point> path) {
    DrawPen pen(dc, dc.pen());
    int phase = 0;
    DrawPainter painter(dc, dc.state().rop2);
    uint32_t gap = dc.map_color(dc.state().bk_color);
    // A true result also covers a null pen, so only wide pens go on to the gathered stroke.
    if (pen.draw_thin_path(painter, path, phase, work_area(dc), opaque(dc) ? &gap : nullptr))
        return;
    paint_parts(dc, nullptr, pen.stroke_path(path, phase, work_area(dc)), pen);
}

// An elliptic shape (ellipse or rounded rectangle) through `make`, which gives the filled area
// of a box: the outline is its boundary for one-pixel pens, a ring for wider ones.
template <class Make> bool draw_rounded(DeviceContext& dc, const Rect& box, Make make) {
    if (box.empty())
        return true;
    DrawPen pen(dc, dc.pen());
    Rect limit = work_area(dc);
    if (pen.null()) {
        SpanSet interior = make(box, 0, limit);
        paint_parts(dc, &interior, {}, pen);
        return true;
    }
    Rect outer = pen_outer(box, pen);
    SpanSet fill = make(outer, 0, limit);
    SpanSet outline, interior;
    if (pen.width() == 1) {
        // The interior keeps the outline's pixels here; paint_parts takes out those the pen really
        // covers, so transparent gaps show the brush.
        outline = boundary_of(fill);
        interior = fill;
    } else {
        // The hole's box is the outer one less the pen width on all sides, and the same width goes
        // to `make` so that rounded corners can shrink along with it.
        interior = make(deflate(outer, pen.width()), pen.width(), limit);
        outline = fill;
        outline.subtract(interior);
    }
    Stroke stroke = pen.stroke_outline(outline, centre_of(outer), 0, limit);
    paint_parts(dc, &interior, stroke, pen);
    return true;
}

} // namespace

// The position stays in logical units: line_to maps it only when drawing, under the mapping in
// force then.
Point move_to(DeviceContext& dc, Point logical) {
    Point previous = dc.state().current_position;
    dc.state().current_position = logical;
    return previous;
}

// One-pixel pens leave out the end point, so a following line_to that starts there does not paint
// it a second time.
bool line_to(DeviceContext& dc, Point logical) {
    Point from = dc.state().current_position;
    dc.state().current_position = logical;
    Point path[2] = {dc.to_surface(from), dc.to_surface(logical)};
    draw_path(dc, path);
    return true;
}

bool polyline(DeviceContext& dc, std::span<const Point> logical) {
    if (logical.size() < 2)
        return logical.size() == 1;
    std::vector<Point> path = to_surface(dc, logical);
    draw_path(dc, path);
    return true;
}

bool poly_polygon(DeviceContext& dc, std::span<const Point> logical, std::span<const int> counts) {
    DrawPen pen(dc, dc.pen());
    Rect limit = work_area(dc);
    std::vector<std::vector<PointF>> polygons;
    Stroke stroke;
    size_t at = 0;
    for (int count : counts) {
        // `at` never passes logical.size(), so the subtraction cannot wrap. With 7 points and
        // counts 4 and 5, the second count exceeds the 3 left and the call fails before anything
        // is painted.
        if (count < 0 || static_cast<size_t>(count) > logical.size() - at)
            return false;
        std::vector<Point> path = to_surface(dc, logical.subspan(at, static_cast<size_t>(count)));
        at += static_cast<size_t>(count);
        if (path.size() < 2)
            continue;
        std::vector<PointF> poly;
        for (Point p : path)
            poly.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
        polygons.push_back(std::move(poly));
        // Closes the outline. A one-pixel pen drops this final point, which already begins its
        // first segment, and each polygon starts its dashes afresh.
        path.push_back(path.front());
        int phase = 0;
        Stroke part = pen.stroke_path(path, phase, limit);
        stroke.on.add(part.on);
        stroke.off.add(part.off);
    }
    FillRule rule = dc.state().poly_fill_mode == 2 ? FillRule::Winding : FillRule::Alternate;
    // Gets all polygons in one call, so that the fill rule applies across them and one inside
    // another can make a hole.
    SpanSet interior = polygon_fill(polygons, rule, limit);
    paint_parts(dc, &interior, stroke, pen);
    return true;
}

bool rectangle(DeviceContext& dc, const Rect& logical) {
    Rect box = dc.rect_to_surface(logical);
    if (box.empty())
        return true;
    DrawPen pen(dc, dc.pen());
    Rect limit = work_area(dc);
    SpanSet interior;
    Stroke stroke;
    if (pen.null()) {
        interior.add_rect(box.intersected(limit));
    } else if (pen.dashed()) {
        // The box's right and bottom are exclusive, so the path runs along right - 1 and bottom -
        // 1. A 10 by 6 box gives 9 + 5 + 9 + 5 = 28 steps, which is each border pixel once.
        Point path[5] = {{box.left, box.top},
                         {box.right - 1, box.top},
                         {box.right - 1, box.bottom - 1},
                         {box.left, box.bottom - 1},
                         {box.left, box.top}};
        int phase = 0;
        stroke = pen.stroke_path(path, phase, limit);
        interior.add_rect(deflate(box, 1).intersected(limit));
    } else {
        Rect outer = pen_outer(box, pen);
        Rect inner = deflate(outer, pen.width());
        stroke.on.add_rect(outer.intersected(limit));
        // When opposite sides of the pen meet, no hole is left: a box 4 wide with a centred
        // 5-pixel pen has an outer box 8 wide, and 8 - 10 is below 0, so the pen fills it all.
        if (!inner.empty()) {
            SpanSet hole;
            hole.add_rect(inner.intersected(limit));
            stroke.on.subtract(hole);
            interior.add_rect(inner.intersected(limit));
        }
    }
    paint_parts(dc, &interior, stroke, pen);
    return true;
}

bool round_rect(DeviceContext& dc, const Rect& logical, int corner_w, int corner_h) {
    Rect box = dc.rect_to_surface(logical);
    int cw = std::abs(dc.mapping().width_to_device(corner_w));
    int ch = std::abs(dc.mapping().height_to_device(corner_h));
    // The corner ellipse loses `shrink` at both ends, hence twice: width 20 under a 5-pixel pen
    // leaves 10 for the hole, and a small corner stops at 0.
    return draw_rounded(dc, box, [&](const Rect& b, int shrink, const Rect& limit) {
        return round_rect_fill(b, std::max(0, cw - 2 * shrink), std::max(0, ch - 2 * shrink),
                               limit);
    });
}

bool ellipse(DeviceContext& dc, const Rect& logical) {
    Rect box = dc.rect_to_surface(logical);
    return draw_rounded(
        dc, box, [](const Rect& b, int, const Rect& limit) { return ellipse_fill(b, limit); });
}

bool arc_shape(DeviceContext& dc, ArcKind kind, const Rect& logical, Point start, Point end) {
    Rect box = dc.rect_to_surface(logical);
    if (box.empty())
        return true;
    DrawPen pen(dc, dc.pen());
    // Only the open arc can stop here; pie and chord still have an interior for the brush.
    if (kind == ArcKind::Arc && pen.null())
        return true;
    Rect limit = work_area(dc);
    PointF centre = centre_of(box);
    double rx = box.width() / 2.0, ry = box.height() / 2.0;
    PointF s = pixel_centre(dc.to_surface(start)), e = pixel_centre(dc.to_surface(end));
    PointF s_on = ellipse_point_towards(centre, rx, ry, s);
    PointF e_on = ellipse_point_towards(centre, rx, ry, e);
    // The arc itself: the outline of the ellipse between the two rays.
    SpanSet outline;
    if (!pen.null()) {
        Rect outer = pen_outer(box, pen);
        SpanSet fill = ellipse_fill(outer, limit);
        if (pen.width() == 1) {
            outline = boundary_of(fill);
        } else {
            outline = fill;
            outline.subtract(ellipse_fill(deflate(outer, pen.width()), limit));
        }
        restrict_to_sector(outline, centre, s, e);
    }
    Stroke stroke = pen.stroke_outline(outline, centre, screen_angle(centre, s), limit);
    if (kind == ArcKind::Arc) {
        paint_parts(dc, nullptr, stroke, pen);
        return true;
    }
    SpanSet interior = ellipse_fill(box, limit);
    std::vector<Point> edge;
    // The sides run from the arc's end back to its start, closing the shape through the centre for
    // a pie and directly for a chord.
    if (kind == ArcKind::Pie) {
        restrict_to_sector(interior, centre, s, e);
        edge = {pixel_at(e_on), pixel_at(centre), pixel_at(s_on)};
    } else {
        restrict_to_half_plane(interior, left_of(e_on, s_on));
        edge = {pixel_at(e_on), pixel_at(s_on)};
    }
    int phase = 0;
    Stroke sides = pen.stroke_path(edge, phase, limit);
    stroke.on.add(sides.on);
    stroke.off.add(sides.off);
    // paint_parts lays the gaps after the pen, so a gap of the arc under a dash of a side, or the
    // reverse, would cover that dash.
    stroke.off.subtract(stroke.on);
    paint_parts(dc, &interior, stroke, pen);
    return true;
}

uint32_t set_pixel(DeviceContext& dc, Point logical, uint32_t color) {
    Point p = dc.to_surface(logical);
    Surface* surface = dc.surface();
    // Writing to the surface here bypasses the painter's clipping, so the clip is tested first.
    if (!surface || !dc.clip().contains(p.x, p.y))
        return kInvalidColor;
    uint32_t pixel = dc.map_color(color);
    surface->set(p.x, p.y, pixel);
    return dc.color_of_pixel(pixel);
}

uint32_t get_pixel(const DeviceContext& dc, Point logical) {
    Point p = dc.to_surface(logical);
    const Surface* surface = dc.surface();
    if (!surface || !dc.clip().contains(p.x, p.y))
        return kInvalidColor;
    return dc.color_of_pixel(surface->get(p.x, p.y));
}

bool flood_fill(DeviceContext& dc, Point logical, uint32_t color, FloodKind kind) {
    Point start = dc.to_surface(logical);
    Surface* surface = dc.surface();
    const BandedRegion& clip = dc.clip();
    if (!surface || !clip.contains(start.x, start.y))
        return false;
    uint32_t target = dc.map_color(color);
    auto fillable = [&](int x, int y) {
        uint32_t v = surface->get(x, y);
        return kind == FloodKind::Border ? v != target : v == target;
    };
    if (!fillable(start.x, start.y))
        return false;
    // Which pixels of the clip's bounds may still be taken: the clip, less what is filled.
    Rect bounds = clip.bounds();
    int bw = bounds.width();
    std::vector<uint8_t> open(static_cast<size_t>(bw) * static_cast<size_t>(bounds.height()), 0);
    for (const Rect& r : clip.rects())
        for (int y = r.top; y < r.bottom; ++y)
            std::fill_n(open.begin() + (y - bounds.top) * bw + (r.left - bounds.left), r.width(),
                        uint8_t{1});
    // Claims a pixel at most once, which is what ends the search. The bounds test protects the
    // index, and the map is checked before the surface, so pixels outside the clip are not read.
    auto take = [&](int x, int y) {
        if (!bounds.contains(x, y))
            return false;
        uint8_t& o = open[static_cast<size_t>((y - bounds.top) * bw + (x - bounds.left))];
        if (!o || !fillable(x, y))
            return false;
        o = 0;
        return true;
    };
    SpanSet area;
    std::vector<Point> seeds{start};
    while (!seeds.empty()) {
        Point p = seeds.back();
        seeds.pop_back();
        if (!take(p.x, p.y))
            continue;
        int x0 = p.x, x1 = p.x + 1;
        while (take(x0 - 1, p.y))
            --x0;
        while (take(x1, p.y))
            ++x1;
        area.add(p.y, x0, x1);
        // Neighbours are pushed unchecked; take rejects the unfit when they are popped. A run from
        // 3 to 7 pushes 10 seeds, 5 above and 5 below.
        for (int dy : {-1, 1})
            for (int x = x0; x < x1; ++x)
                seeds.push_back({x, p.y + dy});
    }
    // Painted only now: painting during the search would change the colours that fillable
    // compares.
    DrawPainter painter(dc, kR2CopyPen);
    painter.paint(area, realize_brush(dc, dc.brush()), false);
    return true;
}

SpanSet region_to_surface(const DeviceContext& dc, const BandedRegion& logical) {
    Rect limit = work_area(dc);
    SpanSet out;
    for (const Rect& r : logical.rects())
        out.add_rect(dc.rect_to_surface(r).intersected(limit));
    return out;
}

bool fill_region(DeviceContext& dc, const BandedRegion& logical, const BrushObject* brush,
                 FillOp op) {
    SpanSet area = region_to_surface(dc, logical);
    DrawPainter painter(dc, op == FillOp::Copy ? kR2CopyPen : dc.state().rop2);
    painter.paint(area, realize_brush(dc, brush), !opaque(dc));
    return true;
}

bool frame_region(DeviceContext& dc, const BandedRegion& logical, const BrushObject* brush, int w,
                  int h) {
    int fw = std::clamp(std::abs(dc.mapping().width_to_device(w)), 1, 1 << 15);
    int fh = std::clamp(std::abs(dc.mapping().height_to_device(h)), 1, 1 << 15);
    Rect clip = dc.clip().bounds();
    if (clip.empty())
        return true;
    // The frame is what lies within fw x fh of the outside: the region less its erosion, made
    // by growing the rectangles of the outside near the clip, so it costs rectangles, not
    // pixels.
    std::vector<Rect> mapped;
    for (const Rect& r : logical.rects())
        mapped.push_back(dc.rect_to_surface(r));
    // All rectangles join into one region first, so edges shared between them get no frame.
    BandedRegion inside = BandedRegion::from_rects(mapped);
    // Outside pixels farther than fw or fh from the clip cannot reach into it. With fw = 3, an
    // outside part ending at 48 grows to 51 and puts 3 frame pixels at 48 to 50.
    Rect near{clip.left - fw - 1, clip.top - fh - 1, clip.right + fw + 1, clip.bottom + fh + 1};
    BandedRegion outside = BandedRegion::combine(BandedRegion(near), inside, RegionOp::Diff);
    std::vector<Rect> grown;
    for (const Rect& r : outside.rects())
        grown.push_back({r.left - fw, r.top - fh, r.right + fw, r.bottom + fh});
    BandedRegion frame =
        BandedRegion::combine(inside, BandedRegion::from_rects(grown), RegionOp::And);
    SpanSet area;
    for (const Rect& r : frame.rects())
        area.add_rect(r.intersected(clip));
    DrawPainter painter(dc, kR2CopyPen);
    painter.paint(area, realize_brush(dc, brush), !opaque(dc));
    return true;
}

bool invert_region(DeviceContext& dc, const BandedRegion& logical) {
    DrawPainter painter(dc, kR2Not);
    // R2_NOT ignores the pen value, so the 0 has no effect; inverting the same region again
    // restores it.
    painter.paint(region_to_surface(dc, logical), 0);
    return true;
}

bool fill_rect(DeviceContext& dc, const Rect& logical, const BrushObject* brush) {
    SpanSet area;
    area.add_rect(dc.rect_to_surface(logical).intersected(work_area(dc)));
    DrawPainter painter(dc, kR2CopyPen);
    painter.paint(area, realize_brush(dc, brush), !opaque(dc));
    return true;
}

bool frame_rect(DeviceContext& dc, const Rect& logical, const BrushObject* brush) {
    Rect box = dc.rect_to_surface(logical);
    if (box.empty())
        return true;
    // The border is one logical unit wide and high.
    int w = std::max(1, std::abs(dc.mapping().width_to_device(1)));
    // Absolute values allow for a mapping with a flipped axis, and the minimum of 1 keeps a border
    // when a unit scales to 0 pixels.
    int h = std::max(1, std::abs(dc.mapping().height_to_device(1)));
    Rect limit = work_area(dc);
    SpanSet frame, hole;
    frame.add_rect(box.intersected(limit));
    hole.add_rect(
        Rect{box.left + w, box.top + h, box.right - w, box.bottom - h}.intersected(limit));
    frame.subtract(hole);
    DrawPainter painter(dc, kR2CopyPen);
    painter.paint(frame, realize_brush(dc, brush), !opaque(dc));
    return true;
}

bool invert_rect(DeviceContext& dc, const Rect& logical) {
    SpanSet area;
    area.add_rect(dc.rect_to_surface(logical).intersected(work_area(dc)));
    DrawPainter painter(dc, kR2Not);
    painter.paint(area, 0);
    return true;
}

} // namespace w16::gdi

#include "gdi/raster_shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace w16::gdi {

namespace {

constexpr int kFar = std::numeric_limits<int>::max() / 4;

// Pixels whose centre lies in [lo, hi] (continuous), as [first, last + 1).
Span centres_within(double lo, double hi) {
    return {static_cast<int>(std::ceil(lo - 0.5)), static_cast<int>(std::floor(hi - 0.5)) + 1};
}

// The one or two pixels nearest to a centre line: two when it falls between pixels.
Span middle_pixels(double c) {
    return {static_cast<int>(std::floor(c - 0.5)), static_cast<int>(std::ceil(c - 0.5)) + 1};
}

template <class Row> void merge_into(Row& row, Span s) {
    if (s.x1 <= s.x0)
        return;
    // Shapes are made left to right: most spans go past the row's last one or join it.
    if (row.empty() || s.x0 > row.back().x1) {
        row.push_back(s);
        return;
    }
    if (s.x0 >= row.back().x0) {
        row.back().x1 = std::max(row.back().x1, s.x1);
        return;
    }
    // Spans that overlap or touch s join it.
    auto first = std::lower_bound(row.begin(), row.end(), s.x0,
                                  [](const Span& r, int x) { return r.x1 < x; });
    auto last = first;
    while (last != row.end() && last->x0 <= s.x1) {
        s.x0 = std::min(s.x0, last->x0);
        s.x1 = std::max(s.x1, last->x1);
        ++last;
    }
    if (first == last) {
        row.insert(first, s);
        return;
    }
    *first = s;
    row.erase(first + 1, last);
}

std::vector<Span> subtract_row(std::span<const Span> a, std::span<const Span> b) {
    std::vector<Span> out;
    size_t j = 0;
    for (Span s : a) {
        int x = s.x0;
        while (j < b.size() && b[j].x1 <= x)
            ++j;
        size_t k = j;
        while (k < b.size() && b[k].x0 < s.x1) {
            if (b[k].x0 > x)
                out.push_back({x, b[k].x0});
            x = std::max(x, b[k].x1);
            ++k;
        }
        if (x < s.x1)
            out.push_back({x, s.x1});
    }
    return out;
}

std::vector<Span> intersect_row(std::span<const Span> a, std::span<const Span> b) {
    std::vector<Span> out;
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        int lo = std::max(a[i].x0, b[j].x0), hi = std::min(a[i].x1, b[j].x1);
        if (lo < hi)
            out.push_back({lo, hi});
        if (a[i].x1 < b[j].x1)
            ++i;
        else
            ++j;
    }
    return out;
}

// The pixels of row y whose centres satisfy the half-plane.
Span half_plane_row(const HalfPlane& p, int y) {
    double k = -(p.b * (y + 0.5) + p.c);
    if (std::abs(p.a) < 1e-12)
        return k <= 0 ? Span{-kFar, kFar} : Span{0, 0};
    double bound = k / p.a;
    if (p.a > 0)
        return {static_cast<int>(std::ceil(bound - 0.5 - 1e-9)), kFar};
    return {-kFar, static_cast<int>(std::floor(bound - 0.5 + 1e-9)) + 1};
}

} // namespace

bool SpanSet::empty() const {
    return std::all_of(m_rows.begin(), m_rows.end(), [](const auto& r) { return r.empty(); });
}

std::span<const Span> SpanSet::row(int y) const {
    if (y < m_top || y >= bottom())
        return {};
    return m_rows[static_cast<size_t>(y - m_top)];
}

SpanRow* SpanSet::row_for(int y) {
    if (m_rows.empty()) {
        m_top = y;
        m_rows.resize(1);
    } else if (y < m_top) {
        m_rows.insert(m_rows.begin(), static_cast<size_t>(m_top - y), {});
        m_top = y;
    } else if (y >= bottom()) {
        m_rows.resize(static_cast<size_t>(y - m_top + 1));
    }
    return &m_rows[static_cast<size_t>(y - m_top)];
}

void SpanSet::add(int y, int x0, int x1) {
    if (x1 <= x0)
        return;
    merge_into(*row_for(y), {x0, x1});
}

void SpanSet::add(const SpanSet& other) {
    for (int y = other.top(); y < other.bottom(); ++y)
        for (Span s : other.row(y))
            add(y, s.x0, s.x1);
}

void SpanSet::add_rect(const Rect& r) {
    if (r.empty())
        return;
    row_for(r.top);
    row_for(r.bottom - 1);
    for (int y = r.top; y < r.bottom; ++y)
        merge_into(m_rows[static_cast<size_t>(y - m_top)], {r.left, r.right});
}

void SpanSet::subtract(const SpanSet& other) {
    for (int y = std::max(top(), other.top()); y < std::min(bottom(), other.bottom()); ++y) {
        auto& r = m_rows[static_cast<size_t>(y - m_top)];
        if (!r.empty())
            r = subtract_row(r, other.row(y));
    }
}

void SpanSet::intersect(const SpanSet& other) {
    for (int y = top(); y < bottom(); ++y)
        restrict_row(y, other.row(y));
}

void SpanSet::restrict_row(int y, std::span<const Span> allowed) {
    if (y < m_top || y >= bottom())
        return;
    auto& r = m_rows[static_cast<size_t>(y - m_top)];
    if (!r.empty())
        r = intersect_row(r, allowed);
}

SpanSet polygon_fill(std::span<const std::vector<PointF>> polygons, FillRule rule,
                     const Rect& limit) {
    struct Edge {
        double x0, y0, x1, y1;
        int dir;
    };
    std::vector<Edge> edges;
    double ymin = std::numeric_limits<double>::max(), ymax = std::numeric_limits<double>::lowest();
    for (const auto& poly : polygons) {
        for (size_t i = 0; i < poly.size(); ++i) {
            PointF p = poly[i], q = poly[(i + 1) % poly.size()];
            // An edge without a height crosses no row; one without a finite height cannot be
            // ordered among the others.
            if (p.y == q.y || !std::isfinite(p.y) || !std::isfinite(q.y))
                continue;
            int dir = q.y > p.y ? 1 : -1;
            if (dir < 0)
                std::swap(p, q);
            edges.push_back({p.x, p.y, q.x, q.y, dir});
            ymin = std::min(ymin, p.y);
            ymax = std::max(ymax, q.y);
        }
    }
    SpanSet out;
    if (edges.empty())
        return out;
    struct Crossing {
        double x;
        int dir;
    };
    std::vector<Crossing> xs;
    int y_first = static_cast<int>(std::max<double>(std::ceil(ymin - 0.5), limit.top));
    int y_last = static_cast<int>(std::min<double>(std::ceil(ymax - 0.5), limit.bottom));
    // Only the edges a row's centre crosses are looked at: edges join the active ones in the
    // order of their tops and leave below their bottoms, so a shape of many edges costs its
    // crossings, not its edges times its rows.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    std::vector<const Edge*> active;
    size_t next = 0;
    for (int y = y_first; y < y_last; ++y) {
        double yc = y + 0.5;
        while (next < edges.size() && edges[next].y0 <= yc)
            active.push_back(&edges[next++]);
        std::erase_if(active, [yc](const Edge* e) { return yc >= e->y1; });
        xs.clear();
        for (const Edge* e : active) {
            double t = (yc - e->y0) / (e->y1 - e->y0);
            xs.push_back({e->x0 + t * (e->x1 - e->x0), e->dir});
        }
        std::sort(xs.begin(), xs.end(),
                  [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        int winding = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            winding += rule == FillRule::Winding ? xs[i].dir : 1;
            bool inside = rule == FillRule::Winding ? winding != 0 : (winding & 1) != 0;
            if (!inside)
                continue;
            // A pixel is inside when its centre lies in [x_i, x_i+1).
            int x0 = static_cast<int>(std::ceil(xs[i].x - 0.5));
            int x1 = static_cast<int>(std::ceil(xs[i + 1].x - 0.5));
            out.add(y, x0, x1);
        }
    }
    return out;
}

// Row y of an ellipse: the pixels whose centres it holds, or the middle ones where it is
// thinner than a pixel.
static Span ellipse_row(PointF centre, double rx, double ry, int y) {
    double dy = (y + 0.5 - centre.y) / ry;
    double half = dy * dy < 1 ? rx * std::sqrt(1 - dy * dy) : 0;
    Span s = centres_within(centre.x - half, centre.x + half);
    return s.x1 <= s.x0 ? middle_pixels(centre.x) : s;
}

SpanSet ellipse_fill(PointF centre, double rx, double ry, const Rect& limit) {
    SpanSet out;
    if (rx <= 0 || ry <= 0)
        return out;
    Span rows = centres_within(centre.y - ry, centre.y + ry);
    // Rows whose centre the ellipse misses only because it is thinner than a pixel.
    if (rows.x1 <= rows.x0)
        rows = middle_pixels(centre.y);
    for (int y = std::max(rows.x0, limit.top); y < std::min(rows.x1, limit.bottom); ++y) {
        Span s = ellipse_row(centre, rx, ry, y);
        out.add(y, s.x0, s.x1);
    }
    return out;
}

SpanSet ellipse_fill(const Rect& box, const Rect& limit) {
    const Rect& b = box;
    if (b.empty())
        return {};
    // In doubles: the corners of a box under a scaled mapping can be far apart enough that
    // their sum leaves int.
    double left = b.left, top = b.top, right = b.right, bottom = b.bottom;
    return ellipse_fill({(left + right) / 2, (top + bottom) / 2}, (right - left) / 2,
                        (bottom - top) / 2, limit);
}

SpanSet round_rect_fill(const Rect& box, int corner_w, int corner_h, const Rect& limit) {
    const Rect& b = box;
    SpanSet out;
    if (b.empty())
        return out;
    int cw = std::clamp(std::abs(corner_w), 0, b.width());
    int ch = std::clamp(std::abs(corner_h), 0, b.height());
    if (cw < 2 || ch < 2) {
        out.add_rect(b.intersected(limit));
        return out;
    }
    // The corner ellipse's rows give how far each of the top and bottom rows is indented.
    PointF corner{cw / 2.0, ch / 2.0};
    for (int y = std::max(b.top, limit.top); y < std::min(b.bottom, limit.bottom); ++y) {
        int from_top = y - b.top, from_bottom = b.bottom - 1 - y;
        int ey = -1;
        if (from_top < ch / 2)
            ey = from_top;
        else if (from_bottom < ch / 2)
            ey = ch - 1 - from_bottom;
        if (ey < 0) {
            out.add(y, b.left, b.right);
            continue;
        }
        Span r = ellipse_row(corner, cw / 2.0, ch / 2.0, ey);
        int left_indent = std::max(0, r.x0), right_indent = std::max(0, cw - r.x1);
        out.add(y, b.left + left_indent, b.right - right_indent);
    }
    return out;
}

SpanSet boundary_of(const SpanSet& fill) {
    SpanSet out;
    for (int y = fill.top(); y < fill.bottom(); ++y) {
        auto here = fill.row(y);
        if (here.empty())
            continue;
        // A pixel is inner when its row neighbours and the three pixels above and below are all
        // in the area: the interior is the row shrunk by one, intersected with the rows above
        // and below shrunk by one.
        auto shrink = [](std::span<const Span> r) {
            std::vector<Span> s;
            for (Span sp : r)
                if (sp.x1 - sp.x0 > 2)
                    s.push_back({sp.x0 + 1, sp.x1 - 1});
            return s;
        };
        std::vector<Span> inner = shrink(here);
        inner = intersect_row(inner, shrink(fill.row(y - 1)));
        inner = intersect_row(inner, shrink(fill.row(y + 1)));
        std::vector<Span> edge(here.begin(), here.end());
        for (Span s : subtract_row(edge, inner))
            out.add(y, s.x0, s.x1);
    }
    return out;
}

SpanSet wide_segment(Point a, Point b, int width, const Rect& limit) {
    double r = width / 2.0;
    PointF pa{a.x + 0.5, a.y + 0.5}, pb{b.x + 0.5, b.y + 0.5};
    SpanSet out = ellipse_fill(pa, r, r, limit);
    out.add(ellipse_fill(pb, r, r, limit));
    double dx = pb.x - pa.x, dy = pb.y - pa.y;
    double len = std::sqrt(dx * dx + dy * dy);
    if (len > 0) {
        double nx = -dy / len * r, ny = dx / len * r;
        std::vector<PointF> quad{{pa.x + nx, pa.y + ny},
                                 {pb.x + nx, pb.y + ny},
                                 {pb.x - nx, pb.y - ny},
                                 {pa.x - nx, pa.y - ny}};
        out.add(polygon_fill(std::span(&quad, 1), FillRule::Winding, limit));
    }
    return out;
}

HalfPlane left_of(PointF p, PointF q) {
    // In y-up terms the left side of p->q holds the points r with cross(q - p, r - p) >= 0.
    double dx = q.x - p.x, dy = -(q.y - p.y);
    return {-dy, -dx, dx * p.y + dy * p.x};
}

void restrict_to_half_plane(SpanSet& set, const HalfPlane& plane) {
    for (int y = set.top(); y < set.bottom(); ++y) {
        Span allowed = half_plane_row(plane, y);
        set.restrict_row(y, std::span(&allowed, 1));
    }
}

void restrict_to_sector(SpanSet& set, PointF centre, PointF start, PointF end) {
    double sx = start.x - centre.x, sy = -(start.y - centre.y);
    double ex = end.x - centre.x, ey = -(end.y - centre.y);
    double turn = sx * ey - sy * ex;
    double along = sx * ex + sy * ey;
    if (std::abs(turn) < 1e-9 && along > 0)
        return;
    // Counterclockwise of the start ray: cross(S, P) >= 0; clockwise of the end ray:
    // cross(P, E) >= 0. A turn below half a circle needs both, a longer one either.
    HalfPlane after_start{-sy, -sx, sx * centre.y + sy * centre.x};
    HalfPlane before_end{ey, ex, -centre.x * ey - centre.y * ex};
    bool both = turn > 0;
    bool half_only = std::abs(turn) < 1e-9; // opposite rays: a half ellipse
    for (int y = set.top(); y < set.bottom(); ++y) {
        Span a = half_plane_row(after_start, y);
        if (half_only) {
            set.restrict_row(y, std::span(&a, 1));
            continue;
        }
        Span b = half_plane_row(before_end, y);
        std::vector<Span> allowed;
        if (both) {
            Span s{std::max(a.x0, b.x0), std::min(a.x1, b.x1)};
            if (s.x0 < s.x1)
                allowed.push_back(s);
        } else {
            for (Span s : {a, b})
                if (s.x0 < s.x1)
                    merge_into(allowed, s);
        }
        set.restrict_row(y, allowed);
    }
}

PointF ellipse_point_towards(PointF centre, double rx, double ry, PointF towards) {
    double dx = towards.x - centre.x, dy = towards.y - centre.y;
    if (dx == 0 && dy == 0)
        return {centre.x + rx, centre.y};
    double t = 1 / std::sqrt((dx / rx) * (dx / rx) + (dy / ry) * (dy / ry));
    return {centre.x + t * dx, centre.y + t * dy};
}

double screen_angle(PointF centre, PointF p) {
    double a = std::atan2(-(p.y - centre.y), p.x - centre.x);
    return a < 0 ? a + 2 * M_PI : a;
}

} // namespace w16::gdi

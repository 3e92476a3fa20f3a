#include "gdi/text_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gdi/device_context.h"
#include "gdi/draw_painter.h"
#include "gdi/raster_shapes.h"
#include "kernel/session.h"

namespace w16::gdi {

namespace {

constexpr uint8_t kBreakChar = ' ';
constexpr int64_t kTextReach = 1 << 24;

void clip_to(SpanSet& set, const Rect& r) {
    Span allowed{r.left, r.right};
    for (int y = set.top(); y < set.bottom(); ++y) {
        if (y >= r.top && y < r.bottom && !r.empty())
            set.restrict_row(y, std::span(&allowed, 1));
        else
            set.restrict_row(y, {});
    }
}

// Text space to the surface: x along the baseline, y down from it, turned by the escapement
// (tenths of a degree, counterclockwise on the surface) about the reference point.
class TextSpace {
public:
    TextSpace(int escapement, Point reference, int along, int down)
        : m_turned(escapement % 3600 != 0) {
        double a = escapement * M_PI / 1800;
        m_cos = m_turned ? std::cos(a) : 1;
        m_sin = m_turned ? std::sin(a) : 0;
        Point o = vector(along, down);
        m_origin = {reference.x + o.x, reference.y + o.y};
    }
    bool turned() const { return m_turned; }
    // A text-space box on the surface, when the text is upright.
    Rect box(int x0, int y0, int x1, int y1) const {
        return {m_origin.x + x0, m_origin.y + y0, m_origin.x + x1, m_origin.y + y1};
    }
    Point vector(int x, int y) const {
        if (!m_turned)
            return {x, y};
        return {static_cast<int>(std::lround(x * m_cos + y * m_sin)),
                static_cast<int>(std::lround(-x * m_sin + y * m_cos))};
    }
    Point point(int x, int y) const {
        Point v = vector(x, y);
        return {m_origin.x + v.x, m_origin.y + v.y};
    }
    // The pixels of a text-space box (within `limit`, with a margin).
    SpanSet rect(int x0, int y0, int x1, int y1, const Rect& limit) const {
        Rect near{limit.left - 1, limit.top - 1, limit.right + 1, limit.bottom + 1};
        SpanSet out;
        if (!m_turned) {
            out.add_rect(Rect{m_origin.x + x0, m_origin.y + y0, m_origin.x + x1, m_origin.y + y1}
                             .intersected(near));
            return out;
        }
        std::vector<PointF> corners;
        for (Point p : {Point{x0, y0}, Point{x1, y0}, Point{x1, y1}, Point{x0, y1}}) {
            double x = p.x * m_cos + p.y * m_sin, y = -p.x * m_sin + p.y * m_cos;
            corners.push_back({m_origin.x + x, m_origin.y + y});
        }
        return polygon_fill(std::span(&corners, 1), FillRule::Winding, near);
    }

private:
    bool m_turned;
    double m_cos = 1;
    double m_sin = 0;
    Point m_origin{0, 0};
};

} // namespace

TextLayout layout_text(const DeviceContext& dc, FontInstance& font, std::string_view text,
                       const int16_t* dx) {
    TextLayout out;
    out.advances.reserve(text.size());
    const Mapping& m = dc.mapping();
    // Every pen position stays within kTextReach of the start, however wild the spacing asked.
    int64_t pen = 0;
    auto advance_by = [&](int64_t a) {
        int64_t next = std::clamp<int64_t>(pen + a, -kTextReach, kTextReach);
        out.advances.push_back(static_cast<int>(next - pen));
        pen = next;
    };
    // Lengths scaled as the mapping does (halves away from zero), without its 32-bit limit.
    auto to_device = [&](int64_t logical) -> int64_t {
        int64_t num = m.viewport_ext().x, den = m.window_ext().x;
        if (den == 0)
            return 0;
        int64_t p = logical * num;
        int64_t q = (std::llabs(p) + std::llabs(den) / 2) / std::llabs(den);
        return (p < 0) != (den < 0) ? -q : q;
    };
    if (dx) {
        // From the running logical sum, so rounding never drifts along the string.
        int64_t logical = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            logical += dx[i];
            advance_by(to_device(logical) - pen);
        }
    } else {
        int64_t extra = to_device(dc.state().text_char_extra);
        int breaks = dc.state().break_count;
        int64_t break_total = breaks > 0 ? to_device(dc.state().break_extra) : 0;
        int seen = 0;
        for (char c : text) {
            auto ch = static_cast<uint8_t>(c);
            int64_t a = font.advance(ch) + extra;
            if (ch == kBreakChar && seen < breaks) {
                a += break_total / breaks + (seen < break_total % breaks ? 1 : 0);
                ++seen;
            }
            advance_by(a);
        }
    }
    out.width =
        static_cast<int>(std::clamp<int64_t>(pen + font.overhang(), -kTextReach, kTextReach));
    return out;
}

std::optional<Point> text_extent(DeviceContext& dc, std::string_view text) {
    RealizedFont f = FontEngine::of(dc.session()).realize(dc, nullptr);
    if (!f.instance)
        return std::nullopt;
    TextLayout layout = layout_text(dc, *f.instance, text, nullptr);
    return Point{std::abs(dc.mapping().width_to_logical(layout.width)),
                 std::abs(dc.mapping().height_to_logical(f.instance->height()))};
}

bool draw_text(DeviceContext& dc, Point logical, uint16_t options, const Rect* rect,
               std::string_view text, const int16_t* dx) {
    RealizedFont f = FontEngine::of(dc.session()).realize(dc, nullptr);
    if (!f.instance)
        return false;
    FontInstance& font = *f.instance;
    uint16_t align = dc.state().text_align;
    bool update_cp = align & kTaUpdateCp;
    Point at = dc.to_surface(update_cp ? dc.state().current_position : logical);
    TextLayout layout = layout_text(dc, font, text, dx);

    // Text space runs along the baseline (x) and down from it (y), with the origin where the
    // string's baseline starts; the escapement turns it counterclockwise on the surface.
    int along = 0;
    switch (align & kTaCenter) {
    case kTaRight:
        along = -layout.width;
        break;
    case kTaCenter:
        along = -(layout.width / 2);
        break;
    default:
        break;
    }
    int down = font.ascent();
    switch (align & kTaBaseline) {
    case kTaBottom:
        down = -font.descent();
        break;
    case kTaBaseline:
        down = 0;
        break;
    default:
        break;
    }
    TextSpace space(font.params().escapement, at, along, down);
    Rect clip = dc.clip().bounds();
    SpanSet cells = space.rect(0, -font.ascent(), layout.width, font.descent(), clip);

    std::optional<Rect> box;
    if (rect)
        box = dc.rect_to_surface(*rect);
    DrawPainter painter(dc, kR2CopyPen);
    uint32_t bk = dc.map_color(dc.state().bk_color);
    if ((options & kEtoOpaque) && box) {
        SpanSet fill;
        fill.add_rect(box->intersected(clip));
        painter.paint(fill, bk);
    }
    bool clipped = (options & kEtoClipped) && box;
    if (dc.state().bk_mode == BkMode::Opaque) {
        SpanSet fill = cells;
        if (clipped)
            clip_to(fill, *box);
        painter.paint(fill, bk);
    }

    // The glyphs' pixels, kept within the line's cells: a string never draws outside the box
    // its extent promises, so whoever erases that box erases all of it. Upright text goes
    // straight to the surface, run by run, within the cells' rectangle; turned text is
    // gathered and cut to its turned cells.
    uint32_t ink_pixel = dc.map_color(dc.state().text_color);
    std::optional<Rect> upright;
    if (!space.turned()) {
        Rect r = space.box(0, -font.ascent(), layout.width, font.descent());
        upright = clipped ? r.intersected(*box) : r;
    }
    SpanSet ink;
    auto put = [&](int y, int x0, int x1) {
        if (!upright) {
            ink.add(y, x0, x1);
            return;
        }
        if (y >= upright->top && y < upright->bottom)
            painter.paint_run(y, std::max(x0, upright->left), std::min(x1, upright->right),
                              ink_pixel);
    };
    int pen = 0; // within the layout's reach
    for (size_t i = 0; i < text.size(); ++i) {
        const FontInstance::Glyph& g = font.glyph(static_cast<uint8_t>(text[i]));
        Point origin = space.point(pen, 0);
        const int x = origin.x + g.left;
        for (int gy = 0; gy < g.height; ++gy) {
            int y = origin.y - g.top + gy;
            if (y < clip.top - 1 || y > clip.bottom)
                continue;
            for (uint32_t k = g.row_start[static_cast<size_t>(gy)];
                 k < g.row_start[static_cast<size_t>(gy) + 1]; ++k)
                put(y, x + g.runs[2 * k], x + g.runs[2 * k + 1]);
        }
        pen += layout.advances[i];
    }
    auto line = [&](int y0) {
        SpanSet rows = space.rect(0, y0, layout.width, y0 + font.line_thickness(), clip);
        for (int y = rows.top(); y < rows.bottom(); ++y)
            for (Span sp : rows.row(y))
                put(y, sp.x0, sp.x1);
    };
    if (f.underline)
        line(font.underline_offset());
    if (f.strike_out)
        line(-font.strikeout_offset());
    if (!upright) {
        ink.intersect(cells);
        if (clipped)
            clip_to(ink, *box);
        painter.paint(ink, ink_pixel);
    }

    if (update_cp) {
        // The position moves along the baseline by the string's length, the way it points.
        int moved = (align & kTaCenter) == 0          ? layout.width
                    : (align & kTaCenter) == kTaRight ? -layout.width
                                                      : 0;
        // Positions are 16-bit logical coordinates, and wrap as such.
        Point d = space.vector(moved, 0);
        Point& cp = dc.state().current_position;
        cp.x = static_cast<int16_t>(int64_t{cp.x} + dc.mapping().width_to_logical(d.x));
        cp.y = static_cast<int16_t>(int64_t{cp.y} + dc.mapping().height_to_logical(d.y));
    }
    return true;
}

} // namespace w16::gdi

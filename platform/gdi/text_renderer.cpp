#include "gdi/text_renderer.h"

#include <algorithm>
#include <cstdlib>

#include "gdi/device_context.h"
#include "gdi/draw_painter.h"
#include "gdi/raster_shapes.h"
#include "kernel/session.h"

namespace w16::gdi {

namespace {

constexpr uint8_t kBreakChar = ' ';

void clip_to(SpanSet& set, const Rect& r) {
    Span allowed{r.left, r.right};
    for (int y = set.top(); y < set.bottom(); ++y) {
        if (y >= r.top && y < r.bottom && !r.empty())
            set.restrict_row(y, std::span(&allowed, 1));
        else
            set.restrict_row(y, {});
    }
}

} // namespace

TextLayout layout_text(const DeviceContext& dc, FontInstance& font, std::string_view text,
                       const int16_t* dx) {
    TextLayout out;
    out.advances.reserve(text.size());
    const Mapping& m = dc.mapping();
    if (dx) {
        // From the running logical sum, so rounding never drifts along the string.
        int logical = 0, device = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            logical += dx[i];
            int next = m.width_to_device(logical);
            out.advances.push_back(next - device);
            device = next;
        }
        out.width = device;
        return out;
    }
    int extra = m.width_to_device(dc.state().text_char_extra);
    int breaks = dc.state().break_count;
    int break_total = breaks > 0 ? m.width_to_device(dc.state().break_extra) : 0;
    int seen = 0;
    for (char c : text) {
        auto ch = static_cast<uint8_t>(c);
        int a = font.advance(ch) + extra;
        if (ch == kBreakChar && seen < breaks) {
            a += break_total / breaks + (seen < break_total % breaks ? 1 : 0);
            ++seen;
        }
        out.advances.push_back(a);
        out.width += a;
    }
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

    int left = at.x;
    switch (align & kTaCenter) {
    case kTaRight:
        left = at.x - layout.width;
        break;
    case kTaCenter:
        left = at.x - layout.width / 2;
        break;
    default:
        break;
    }
    int top = at.y;
    switch (align & kTaBaseline) {
    case kTaBottom:
        top = at.y - font.height();
        break;
    case kTaBaseline:
        top = at.y - font.ascent();
        break;
    default:
        break;
    }
    int baseline = top + font.ascent();
    Rect cells{left, top, left + layout.width, top + font.height()};

    std::optional<Rect> box;
    if (rect)
        box = dc.rect_to_surface(*rect);
    DrawPainter painter(dc, kR2CopyPen);
    uint32_t bk = dc.map_color(dc.state().bk_color);
    if ((options & kEtoOpaque) && box) {
        SpanSet fill;
        fill.add_rect(box->intersect(dc.clip().bounds()));
        painter.paint(fill, bk);
    }
    bool clipped = (options & kEtoClipped) && box;
    if (dc.state().bk_mode == BkMode::Opaque) {
        SpanSet fill;
        fill.add_rect(cells.intersect(dc.clip().bounds()));
        if (clipped)
            clip_to(fill, *box);
        painter.paint(fill, bk);
    }

    // The glyphs' pixels, kept within the line's cells from top to bottom.
    SpanSet ink;
    int pen_x = left;
    for (size_t i = 0; i < text.size(); ++i) {
        const FontInstance::Glyph& g = font.glyph(static_cast<uint8_t>(text[i]));
        for (int gy = 0; gy < g.height; ++gy) {
            int y = baseline - g.top + gy;
            if (y < cells.top || y >= cells.bottom)
                continue;
            int run = -1;
            for (int gx = 0; gx <= g.width; ++gx) {
                bool on = gx < g.width && g.on(gx, gy);
                if (on && run < 0)
                    run = gx;
                if (!on && run >= 0) {
                    int x = pen_x + g.left;
                    ink.add(y, x + run, x + gx);
                    run = -1;
                }
            }
        }
        pen_x += layout.advances[i];
    }
    auto line = [&](int y0) {
        for (int y = y0; y < y0 + font.line_thickness(); ++y)
            if (y >= cells.top && y < cells.bottom)
                ink.add(y, cells.left, cells.right);
    };
    if (f.underline)
        line(baseline + font.underline_offset());
    if (f.strike_out)
        line(baseline - font.strikeout_offset());
    if (clipped)
        clip_to(ink, *box);
    painter.paint(ink, dc.map_color(dc.state().text_color));

    if (update_cp) {
        int moved = dc.mapping().width_to_logical(layout.width);
        Point& cp = dc.state().current_position;
        if ((align & kTaCenter) == 0)
            cp.x += moved;
        else if ((align & kTaCenter) == kTaRight)
            cp.x -= moved;
    }
    return true;
}

} // namespace w16::gdi

/*
 * Turns a pen object and a path into pixels ready for painting. The constructor maps width and
 * colour to the device once, and the drawing methods then only read those fields. Lines go segment
 * by segment, moving the caller's dash phase on by each segment's step count, so a pattern runs
 * unbroken through corners. One-pixel pens sort pixels into dash and gap runs, while wider pens
 * merge solid segments into one set. Curved outlines arrive as pixels and are dashed in order of
 * angle.
 */
#include "gdi/draw_pen.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gdi/device_context.h"
#include "gdi/draw_painter.h"
#include "gdi/gdi_object.h"

namespace w16::gdi {

namespace {

// Dash runs in device pixels, on then off, as one-pixel styled lines were drawn on screens.
constexpr uint8_t kDash[] = {18, 6, 0};
constexpr uint8_t kDot[] = {3, 3, 0};
constexpr uint8_t kDashDot[] = {9, 6, 3, 6, 0};
// An even number of runs before the 0 makes each pattern end in a gap, so the next period starts
// with a dash.
constexpr uint8_t kDashDotDot[] = {9, 3, 3, 3, 3, 3, 0};

constexpr int kMaxPenWidth = 1 << 15;

const uint8_t* dashes_of(PenStyle style) {
    switch (style) {
    case PenStyle::Dash:
        return kDash;
    case PenStyle::Dot:
        return kDot;
    case PenStyle::DashDot:
        return kDashDot;
    case PenStyle::DashDotDot:
        return kDashDotDot;
    default:
        return nullptr;
    }
}

// Gathers a line's pixels into runs along the rows before they reach the set, so a long
// shallow line costs a span per row rather than one per pixel.
template <class Sink> class RunCollector {
public:
    explicit RunCollector(Sink sink) : m_sink(sink) {}
    ~RunCollector() { flush(); }
    // Extends the open run when the pixel touches its right or left end; anything else closes the
    // run and opens another. Pixels (5,2), (6,2), (7,3) give the runs 5..7 on row 2 and 7..8 on
    // row 3, ends exclusive.
    void add(int x, int y) {
        if (m_open && y == m_y && x == m_x1) {
            ++m_x1;
            return;
        }
        if (m_open && y == m_y && x == m_x0 - 1) {
            --m_x0;
            return;
        }
        flush();
        m_open = true;
        m_y = y;
        m_x0 = x;
        m_x1 = x + 1;
    }
    void flush() {
        if (m_open)
            m_sink(m_y, m_x0, m_x1);
        m_open = false;
    }

private:
    Sink m_sink;
    bool m_open = false;
    int m_y = 0, m_x0 = 0, m_x1 = 0;
};

} // namespace

DrawPen::DrawPen(const DeviceContext& dc, const PenObject* pen) {
    // Returning early leaves the pen null, one pixel wide and without dashes; draw_thin_path
    // relies on that width to reach its null check.
    if (!pen || pen->style() == PenStyle::Null)
        return;
    m_null = false;
    m_pixel = dc.map_color(pen->color());
    // A width beyond any surface draws as one that covers it.
    int w = std::abs(dc.mapping().width_to_device(pen->width().x));
    m_width = std::clamp(w, 1, kMaxPenWidth);
    m_inside_frame = pen->style() == PenStyle::InsideFrame;
    // Dashes exist only for one-pixel pens; wider ones draw solid.
    if (m_width == 1)
        m_dashes = dashes_of(pen->style());
    if (m_dashes)
        for (const uint8_t* d = m_dashes; *d; ++d)
            m_period += *d;
}

// Wraps the index into one period, then walks the runs, switching state after each. With dash-dot
// (9, 6, 3, 6, period 24) index 40 becomes 16, less 9 is 7, less 6 is 1, inside the 3-pixel dot,
// so on.
bool DrawPen::dash_on(int index) const {
    if (!m_dashes)
        return true;
    int i = index % m_period;
    if (i < 0)
        i += m_period;
    bool on = true;
    for (const uint8_t* d = m_dashes; *d; ++d) {
        if (i < *d)
            return on;
        i -= *d;
        on = !on;
    }
    return on;
}

Stroke DrawPen::stroke_path(std::span<const Point> points, int& style_offset,
                            const Rect& limit) const {
    Stroke out;
    if (m_null || points.empty())
        return out;
    if (m_width == 1) {
        auto into = [](SpanSet& set) {
            return [&set](int y, int x0, int x1) { set.add(y, x0, x1); };
        };
        RunCollector on(into(out.on)), off(into(out.off));
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            int phase = style_offset;
            for_each_line_pixel(points[i], points[i + 1], limit, [&](int x, int y, int step) {
                (dash_on(phase + step) ? on : off).add(x, y);
            });
            // Kept within one period, so that the phase never overflows.
            int period = m_period > 0 ? m_period : 1;
            style_offset = (phase + line_steps(points[i], points[i + 1]) % period) % period;
        }
        // Needed before the return: the collectors' destructors run after the return value is
        // made, and a last run flushed then could miss it.
        on.flush();
        off.flush();
        return out;
    }
    if (points.size() == 1) {
        out.on = wide_segment(points[0], points[0], m_width, limit);
        return out;
    }
    for (size_t i = 0; i + 1 < points.size(); ++i)
        out.on.add(wide_segment(points[i], points[i + 1], m_width, limit));
    return out;
}

bool DrawPen::draw_thin_path(DrawPainter& painter, std::span<const Point> points, int& style_offset,
                             const Rect& limit, const uint32_t* gap_pixel) const {
    if (m_width != 1)
        return false;
    if (m_null)
        return true;
    uint32_t pen = m_pixel, gap = gap_pixel ? *gap_pixel : 0;
    RunCollector on([&](int y, int x0, int x1) { painter.paint_run(y, x0, x1, pen); });
    RunCollector off([&](int y, int x0, int x1) {
        if (gap_pixel)
            painter.paint_run(y, x0, x1, gap);
    });
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        int phase = style_offset;
        for_each_line_pixel(points[i], points[i + 1], limit, [&](int x, int y, int step) {
            if (dash_on(phase + step)) {
                // Closing the gap run before a dash starts makes the runs reach the painter in
                // path order.
                off.flush();
                on.add(x, y);
            } else {
                on.flush();
                off.add(x, y);
            }
        });
        int period = m_period > 0 ? m_period : 1;
        style_offset = (phase + line_steps(points[i], points[i + 1]) % period) % period;
    }
    return true;
}

Stroke DrawPen::stroke_outline(const SpanSet& outline, PointF centre, double start_angle,
                               const Rect& limit) const {
    Stroke out;
    if (m_null)
        return out;
    if (!m_dashes) {
        out.on = outline;
        return out;
    }
    struct Pixel {
        double angle;
        int x, y;
    };
    std::vector<Pixel> pixels;
    for (int y = std::max(outline.top(), limit.top); y < std::min(outline.bottom(), limit.bottom);
         ++y)
        for (Span s : outline.row(y))
            for (int x = std::max(s.x0, limit.left); x < std::min(s.x1, limit.right); ++x) {
                // Measured from start_angle and brought to 0 or above, so pixels just before the
                // start sort last: angle 1 with start 3 gives -2, then about 4.28.
                double a = screen_angle(centre, {x + 0.5, y + 0.5}) - start_angle;
                while (a < 0)
                    a += 2 * M_PI;
                pixels.push_back({a, x, y});
            }
    std::sort(pixels.begin(), pixels.end(), [](const Pixel& a, const Pixel& b) {
        // Row and column break ties, since std::sort may otherwise leave pixels of equal angle in
        // either order and shift the dashes.
        return a.angle < b.angle ||
               (a.angle == b.angle && (a.y < b.y || (a.y == b.y && a.x < b.x)));
    });
    int index = 0;
    for (const Pixel& p : pixels)
        (dash_on(index++) ? out.on : out.off).add(p.y, p.x, p.x + 1);
    return out;
}

} // namespace w16::gdi

// A pen made ready for one device context: its width in device pixels, its pixel value, and for
// one-pixel pens its dash pattern. A stroke turns a path (surface coordinates) into the pixels the
// pen draws ("on") and, for dashed pens, the gaps between the dashes ("off"), which an opaque
// background fills with the background colour.
#pragma once

#include <cstdint>
#include <span>

#include "gdi/raster_shapes.h"

namespace w16::gdi {

class DeviceContext;
class DrawPainter;
class PenObject;

struct Stroke {
    SpanSet on;
    SpanSet off;
};

class DrawPen {
public:
    DrawPen(const DeviceContext& dc, const PenObject* pen);

    bool null() const { return m_null; }
    int width() const { return m_width; }
    bool inside_frame() const { return m_inside_frame; }
    bool dashed() const { return m_dashes != nullptr; }
    uint32_t pixel() const { return m_pixel; }

    // Joined segments through `points`; one-pixel lines leave out the final point, wide ones
    // end in round caps. `style_offset` carries the dash phase from one call to the next. Only
    // what lies within `limit` is made.
    Stroke stroke_path(std::span<const Point> points, int& style_offset,
                       const Rect& limit = kNoLimit) const;
    // The same path drawn straight onto the painter when the pen is one pixel wide (no pixel
    // is visited twice, so nothing needs gathering first); `gap_pixel` fills the gaps of a
    // dashed pen when given. Returns false for a wider pen, which strokes instead.
    bool draw_thin_path(DrawPainter& painter, std::span<const Point> points, int& style_offset,
                        const Rect& limit, const uint32_t* gap_pixel) const;
    // An outline given as its pixels, ordered by angle around `centre` from `start_angle`
    // counterclockwise, so dashes follow a curve; a dashed one is made only within `limit`.
    Stroke stroke_outline(const SpanSet& outline, PointF centre, double start_angle,
                          const Rect& limit) const;

private:
    bool dash_on(int index) const;

    bool m_null = true;
    bool m_inside_frame = false;
    int m_width = 1;
    uint32_t m_pixel = 0;
    const uint8_t* m_dashes = nullptr; // run lengths on, off, on, off ...; 0 ends the list
    int m_period = 0;
};

} // namespace w16::gdi

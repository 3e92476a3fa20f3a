// Lays the spans of a shape onto a device context's surface with one binary raster operation
// (the API's R2_ codes 1 to 16) and a source: one device pixel value (pens, text) or a realised
// brush. Only what lies in the context's clip is touched. The inner loops run per format on raw
// rows, with the operation reduced to an AND and an XOR mask per pattern column, so no pixel
// costs a call.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gdi/raster.h"
#include "gdi/raster_shapes.h"

namespace w16::gdi {

class DeviceContext;

// R2_ codes.
inline constexpr int kR2Black = 1, kR2Not = 6, kR2XorPen = 7, kR2Nop = 11, kR2CopyPen = 13,
                     kR2White = 16;

// The result of binary raster operation `rop2` for pen bits `pen` over destination bits `dst`.
uint32_t apply_rop2(int rop2, uint32_t pen, uint32_t dst);

class DrawPainter {
public:
    // `rop2` outside 1..16 paints as R2_COPYPEN.
    DrawPainter(DeviceContext& dc, int rop2);

    void paint(const SpanSet& spans, uint32_t pixel);
    // A hatched brush with `skip_gaps` leaves the gaps between its lines as they are
    // (TRANSPARENT background mode).
    void paint(const SpanSet& spans, const RealizedBrush& brush, bool skip_gaps);
    // One run of pixels of a row in one pixel value, for callers that never touch a pixel
    // twice (one-pixel lines).
    void paint_run(int y, int x0, int x1, uint32_t pixel);

private:
    struct Column {
        uint32_t keep = 0; // AND mask
        uint32_t flip = 0; // XOR mask
        bool write = true;
    };
    struct RowOps {
        std::array<Column, 8> columns;
        int origin_x = 0;
        bool uniform = true; // every column the same
    };
    Column column_for(uint32_t pen) const;
    void paint_with(const SpanSet& spans, const RealizedBrush* brush, uint32_t pixel,
                    bool skip_gaps);
    void paint_span(int y, int x0, int x1, const RowOps& ops);

    struct ClipBand {
        int top;
        int bottom;
        std::vector<Span> spans;
    };
    const std::vector<ClipBand>& bands();

    DeviceContext& m_dc;
    int m_rop2;
    uint32_t m_mask;
    std::vector<ClipBand> m_bands;
    bool m_bands_made = false;
    RowOps m_run_ops;
    uint32_t m_run_pixel = 0;
    bool m_run_ops_made = false;
};

} // namespace w16::gdi

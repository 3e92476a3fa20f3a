/*
 * Combines pen or brush values with a surface's pixels under a binary raster operation, inside the
 * context's clip. The operation and the pen value are first reduced to a keep and a flip mask per
 * pattern column, so the row writer needs only an AND and an XOR whatever the operation is. The
 * paint functions walk a span set and the clip bands down the rows together, while paint_run takes
 * one row segment at a time and keeps its masks between calls. Both end in paint_span, which knows
 * the pixel formats. The clip bands are gathered at first use and then kept.
 */
#include "gdi/draw_painter.h"

#include <algorithm>
#include <cstring>

#include "gdi/device_context.h"

namespace w16::gdi {

uint32_t apply_rop2(int rop2, uint32_t pen, uint32_t dst) {
    // Bit (P << 1 | D) of the code less one is the result for pen bit P over destination bit D.
    unsigned f = static_cast<unsigned>(rop2 - 1) & 15;
    // Each set bit of f adds one case of the truth table. Code 13, copy pen, gives f = 12, whose
    // two terms join to the pen alone; code 7 gives f = 6, which is pen XOR destination.
    uint32_t r = 0;
    if (f & 8)
        r |= pen & dst;
    if (f & 4)
        r |= pen & ~dst;
    if (f & 2)
        r |= ~pen & dst;
    if (f & 1)
        r |= ~pen & ~dst;
    return r;
}

// A code outside 1 to 16 falls back to copy pen. The mask limits every result to the bits a pixel
// of this format has.
DrawPainter::DrawPainter(DeviceContext& dc, int rop2)
    : m_dc(dc), m_rop2(rop2 >= 1 && rop2 <= 16 ? rop2 : kR2CopyPen),
      m_mask(value_mask(dc.format())) {}

DrawPainter::Column DrawPainter::column_for(uint32_t pen) const {
    // With the pen fixed every bit becomes one of 0, 1, D or not D: D' = (D & keep) ^ flip.
    uint32_t when_d1 = apply_rop2(m_rop2, pen, m_mask) & m_mask;
    // Trying an all-ones and an all-zero destination shows what each bit does. Where the results
    // differ the destination matters and is kept; the result for zero is the flip. With pen 5 and
    // a 4-bit mask, XOR gives keep 15 and flip 5, while copy gives keep 0 and flip 5.
    uint32_t when_d0 = apply_rop2(m_rop2, pen, 0) & m_mask;
    return {(when_d1 ^ when_d0) & m_mask, when_d0, true};
}

// The clip's rectangles grouped in bands of equal top and bottom, for a walk down the rows.
const std::vector<DrawPainter::ClipBand>& DrawPainter::bands() {
    // A flag, not a test for an empty list, since an empty clip leaves the list empty and would be
    // gathered again on every call.
    if (m_bands_made)
        return m_bands;
    m_bands_made = true;
    for (const Rect& r : m_dc.clip().rects()) {
        // Only the last band is compared, so rectangles of one band must follow each other in the
        // clip's list. The searches below also need the bands in order from top to bottom.
        if (m_bands.empty() || m_bands.back().top != r.top || m_bands.back().bottom != r.bottom)
            m_bands.push_back({r.top, r.bottom, {}});
        m_bands.back().spans.push_back({r.left, r.right});
    }
    return m_bands;
}

void DrawPainter::paint_run(int y, int x0, int x1, uint32_t pixel) {
    if (!m_dc.surface() || m_rop2 == kR2Nop || x1 <= x0)
        return;
    const std::vector<ClipBand>& all = bands();
    // Finds the first band that ends below row y; the row may still lie in the gap above it. With
    // bands [0, 10) and [20, 30), row 15 finds the second, whose top of 20 rules it out.
    auto band = std::upper_bound(all.begin(), all.end(), y,
                                 [](int row, const ClipBand& b) { return row < b.bottom; });
    if (band == all.end() || band->top > y)
        return;
    // Successive runs mostly need the same masks, so they are rebuilt only for a new pixel value.
    // The flag covers the first run, whose pixel could equal the stored one by chance.
    if (!m_run_ops_made || m_run_pixel != pixel) {
        m_run_ops.columns.fill(column_for(pixel & m_mask));
        m_run_pixel = pixel;
        m_run_ops_made = true;
    }
    for (Span c : band->spans) {
        int a = std::max(x0, c.x0), b = std::min(x1, c.x1);
        if (a < b)
            paint_span(y, a, b, m_run_ops);
    }
}

void DrawPainter::paint(const SpanSet& spans, uint32_t pixel) {
    paint_with(spans, nullptr, pixel, false);
}

void DrawPainter::paint(const SpanSet& spans, const RealizedBrush& brush, bool skip_gaps) {
    // A null brush paints nothing. It must stop here, because paint_with takes a missing brush to
    // mean the solid `pixel`.
    if (brush.null)
        return;
    paint_with(spans, &brush, 0, skip_gaps);
}

void DrawPainter::paint_with(const SpanSet& spans, const RealizedBrush* brush, uint32_t pixel,
                             bool skip_gaps) {
    Surface* surface = m_dc.surface();
    if (!surface || surface->empty() || spans.empty() || m_rop2 == kR2Nop)
        return;
    const std::vector<ClipBand>& bands = this->bands();
    if (bands.empty())
        return;
    RowOps ops;
    Column solid = column_for(pixel & m_mask);
    ops.columns.fill(solid);
    size_t band = 0;
    int row_top = std::max(spans.top(), bands.front().top);
    int row_end = std::min(spans.bottom(), bands.back().bottom);
    // No cell row is -1, so the first painted row always builds its columns.
    int pattern_row = -1;
    for (int y = row_top; y < row_end; ++y) {
        // Rows only go down, so the band index never has to step back.
        while (band < bands.size() && bands[band].bottom <= y)
            ++band;
        if (band == bands.size())
            break;
        if (bands[band].top > y)
            continue;
        auto row = spans.row(y);
        if (row.empty())
            continue;
        if (brush) {
            // The mask gives a row from 0 to 7 even above the origin: y = 3 with origin 5 is -2,
            // which becomes 6.
            int cell_row = (y - brush->origin.y) & 7;
            if (cell_row != pattern_row) {
                pattern_row = cell_row;
                ops.origin_x = brush->origin.x;
                for (int c = 0; c < 8; ++c) {
                    size_t i = static_cast<size_t>(cell_row * 8 + c);
                    ops.columns[static_cast<size_t>(c)] = column_for(brush->pixels[i] & m_mask);
                    // With skip_gaps, the cells between a hatched brush's lines are not written at
                    // all, so the destination shows through whatever the raster operation is.
                    ops.columns[static_cast<size_t>(c)].write =
                        !(skip_gaps && brush->hatched && !brush->line[i]);
                }
                const Column& first = ops.columns[0];
                ops.uniform =
                    std::all_of(ops.columns.begin(), ops.columns.end(), [&](const Column& c) {
                        return c.keep == first.keep && c.flip == first.flip &&
                               c.write == first.write;
                    });
            }
        }
        const auto& clip = bands[band].spans;
        // `j` passes clip spans that end before the current span, which needs both lists to run
        // left to right. `k` looks ahead without moving `j`, because one clip span can meet
        // several spans: clip [3, 10) over [0, 5) and [8, 12) paints [3, 5) and [8, 10).
        size_t j = 0;
        for (Span s : row) {
            while (j < clip.size() && clip[j].x1 <= s.x0)
                ++j;
            for (size_t k = j; k < clip.size() && clip[k].x0 < s.x1; ++k) {
                int x0 = std::max(s.x0, clip[k].x0), x1 = std::min(s.x1, clip[k].x1);
                if (x0 < x1)
                    paint_span(y, x0, x1, ops);
            }
        }
    }
}

// Writes pixels [x0, x1) of one row. The range must already be clipped and not empty, as the Mono1
// case works from the last pixel, x1 - 1.
void DrawPainter::paint_span(int y, int x0, int x1, const RowOps& ops) {
    Surface& s = *m_dc.surface();
    uint8_t* row = s.row(y);
    auto col = [&](int x) -> const Column& {
        return ops.columns[static_cast<size_t>((x - ops.origin_x) & 7)];
    };
    bool uniform = ops.uniform;
    switch (s.format()) {
    case PixelFormat::Mono1: {
        // One byte holds eight pixels, and a pattern repeats every eight: bit b of every byte
        // takes column (b - origin) & 7, so one keep, flip and write mask serves the whole row.
        uint8_t keep = 0, flip = 0, write = 0;
        for (int bit = 0; bit < 8; ++bit) {
            const Column& c = col(bit);
            uint8_t m = static_cast<uint8_t>(0x80 >> bit);
            if (!c.write)
                continue;
            write |= m;
            if (c.keep & 1)
                keep |= m;
            if (c.flip & 1)
                flip |= m;
        }
        // Works out the whole byte, then takes only the bits in `w` from it, so pixels outside the
        // span or in unwritten columns stay.
        auto part = [&](int byte, uint8_t w) {
            uint8_t now = static_cast<uint8_t>((row[byte] & keep) ^ flip);
            row[byte] = static_cast<uint8_t>((row[byte] & ~w) | (now & w));
        };
        int first = x0 >> 3, last = (x1 - 1) >> 3;
        // For x0 = 3 and x1 = 13 the head mask is 0x1F in byte 0 and the tail mask 0xF8 in byte 1.
        uint8_t head = static_cast<uint8_t>(0xFF >> (x0 & 7));
        uint8_t tail = static_cast<uint8_t>(0xFF << (7 - ((x1 - 1) & 7)));
        if (first == last) {
            // Both ends fall in one byte, so both masks apply at once: pixels 2 to 4 give 0x3F &
            // 0xF8 = 0x38.
            part(first, static_cast<uint8_t>(head & tail & write));
            return;
        }
        part(first, static_cast<uint8_t>(head & write));
        // When every column is written and no destination bit is kept, each inner byte is simply
        // `flip`. The length is zero when the two end bytes are neighbours.
        if (write == 0xFF && keep == 0) {
            std::memset(row + first + 1, flip, static_cast<size_t>(last - first - 1));
        } else {
            for (int b = first + 1; b < last; ++b)
                part(b, write);
        }
        part(last, static_cast<uint8_t>(tail & write));
        return;
    }
    case PixelFormat::Planar4:
    case PixelFormat::Index8: {
        if (uniform) {
            const Column& c = ops.columns[0];
            if (!c.write)
                return;
            // Nothing of the destination is kept, so the row need not be read and one fill does
            // it.
            if (c.keep == 0) {
                std::memset(row + x0, static_cast<int>(c.flip), static_cast<size_t>(x1 - x0));
                return;
            }
            for (int x = x0; x < x1; ++x)
                row[x] = static_cast<uint8_t>((row[x] & c.keep) ^ c.flip);
            return;
        }
        for (int x = x0; x < x1; ++x) {
            const Column& c = col(x);
            if (c.write)
                row[x] = static_cast<uint8_t>((row[x] & c.keep) ^ c.flip);
        }
        return;
    }
    case PixelFormat::Rgb16:
        for (int x = x0; x < x1; ++x) {
            const Column& c = col(x);
            if (!c.write)
                continue;
            uint32_t v = static_cast<uint32_t>(row[2 * x] | (row[2 * x + 1] << 8));
            // Bit 15 stays clear, as the row converters also keep it in this format.
            v = ((v & c.keep) ^ c.flip) & 0x7FFF;
            row[2 * x] = static_cast<uint8_t>(v);
            row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        }
        return;
    case PixelFormat::Rgb24:
        for (int x = x0; x < x1; ++x) {
            const Column& c = col(x);
            if (!c.write)
                continue;
            uint8_t* p = row + 3 * x;
            uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                         (static_cast<uint32_t>(p[2]) << 16);
            v = (v & c.keep) ^ c.flip;
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v >> 8);
            p[2] = static_cast<uint8_t>(v >> 16);
        }
        return;
    }
}

} // namespace w16::gdi

/*
 * Paints rows of a DIB onto a surface at one pixel per pixel, within a list of clip rectangles.
 * The constructor translates the colour table into device values once and picks out the cases
 * where bytes can be copied unchanged. paint() then works out which destination pixels the band
 * covers and sends uncompressed rows through convert_segment(), while RLE data goes through the
 * decoder, SpanPainter and convert_indices(). What is not written straight to the surface passes
 * through the shared m_values buffer to write_values(), so one painter handles one segment at a
 * time.
 */
#include "gdi/dib_painter.h"

#include <algorithm>
#include <cstring>

#include "gdi/dib_rows.h"
#include "gdi/ordered_dither.h"
#include "gdi/rle_codec.h"

namespace w16::gdi {

namespace {

constexpr size_t kCacheSize = 4096;

} // namespace

void DibColourTarget::device_values(const uint32_t* rgb, uint32_t* out, size_t count) const {
    for (size_t i = 0; i < count; ++i)
        out[i] = device_value(rgb[i]);
}

DibPainter::DibPainter(const DibFormat& format, Surface& surface, const DibColourTarget& target,
                       DibDither dither)
    : m_format(format), m_surface(surface), m_target(target), m_dither(dither) {
    // Ordered dithering yields only 0 or 1, so it is dropped for surfaces that are not monochrome.
    if (m_surface.format() != PixelFormat::Mono1)
        m_dither = DibDither::None;
    uint32_t black = target.device_value(0);
    // Pixels may name entries the table lacks; filling all 256 first makes those paint black.
    m_entry_device.fill(black);
    uint32_t usable = format.usable_entries();
    if (format.usage() == DibUsage::PaletteIndices) {
        for (uint32_t i = 0; i < usable; ++i) {
            uint16_t index = format.table_index(i);
            m_entry_device[i] = target.palette_device_value(index);
            m_entry_rgb[i] = target.palette_rgb(index);
        }
    } else {
        for (uint32_t i = 0; i < usable; ++i)
            m_entry_rgb[i] = format.table_colour(i);
        // Passed as one batch, so that a target can map the table as a whole instead of colour by
        // colour.
        target.device_values(m_entry_rgb.data(), m_entry_device.data(), usable);
    }
    m_direct_rgb24 = format.bit_count() == 24 && m_surface.format() == PixelFormat::Rgb24 &&
                     m_dither == DibDither::None;
    for (size_t i = 0; i < 256; ++i)
        m_entry_byte[i] = static_cast<uint8_t>(m_entry_device[i]);
    if (format.bit_count() == 8 && m_surface.format() == PixelFormat::Index8 &&
        m_dither == DibDither::None) {
        m_direct_index8 = true;
        // All 256 entries must map to themselves, not just the usable ones: with a 16-entry table,
        // indices 16 to 255 have to come out black, so a plain copy would be wrong.
        for (uint32_t i = 0; i < 256; ++i)
            m_direct_index8 = m_direct_index8 && m_entry_device[i] == i;
    }
    // Only these surfaces need a lookup per colour; for Rgb24 and Rgb16 the value is computed
    // directly and the cache stays empty.
    if (format.bit_count() == 24 && m_surface.format() != PixelFormat::Rgb24 &&
        m_surface.format() != PixelFormat::Rgb16)
        m_cache.resize(kCacheSize);
    // Segments are clipped to the surface before conversion, so its width is enough for any of
    // them.
    m_values.resize(static_cast<size_t>(std::max(m_surface.width(), 256)));
}

// Called for 24-bit pixels only: on the surfaces that reach the cache, it has been sized only for
// that depth.
uint32_t DibPainter::rgb_device(uint32_t rgb) {
    switch (m_surface.format()) {
    case PixelFormat::Rgb24:
        return rgb;
    case PixelFormat::Rgb16:
        return rgb888_to_555(rgb);
    default:
        break;
    }
    // The multiply and shift leave 12 bits, a slot from 0 to 4095. Colours that share a slot
    // replace each other, which costs another lookup but never gives a wrong value.
    CacheEntry& e = m_cache[((rgb * 2654435761u) >> 20) & (kCacheSize - 1)];
    // The top bit lies outside any 24-bit colour, so black gets the key 0x80000000 and is not
    // mistaken for a key of 0.
    uint32_t key = rgb | 0x80000000u;
    if (e.key != key) {
        e.key = key;
        e.value = m_target.device_value(rgb);
    }
    return e.value;
}

// Expects m_values to hold 0xRRGGBB colours when dithering and device values otherwise; both
// convert methods choose their table to match.
void DibPainter::write_values(int sx, int sy, int count) {
    uint32_t* v = m_values.data();
    if (m_dither == DibDither::OrderedMono) {
        // The pattern is tied to the dither origin, not to the segment, so neighbouring segments
        // and clip rectangles join without a seam.
        for (int i = 0; i < count; ++i)
            v[i] = dither_white(colour_intensity(v[i]), sx + i - m_dither_origin.x,
                                sy - m_dither_origin.y)
                       ? 1
                       : 0;
    }
    write_surface_row(m_surface, sy, sx, count, v);
}

// `col` is the first DIB column and `sx` the surface column it lands on. The fast paths write to
// the surface row without any bounds check, so the caller must have clipped the segment.
void DibPainter::convert_segment(const uint8_t* row, int col, int count, int sx, int sy) {
    if (m_direct_rgb24) {
        std::memcpy(m_surface.row(sy) + 3 * static_cast<size_t>(sx),
                    row + 3 * static_cast<size_t>(col), 3 * static_cast<size_t>(count));
        return;
    }
    const bool dither = m_dither == DibDither::OrderedMono;
    if (m_format.bit_count() == 8 && !dither) {
        const uint8_t* src = row + col;
        if (m_direct_index8) {
            std::memcpy(m_surface.row(sy) + sx, src, static_cast<size_t>(count));
            return;
        }
        if (m_surface.format() == PixelFormat::Index8) {
            map_bytes(src, count, m_entry_byte.data(), m_surface.row(sy) + sx);
            return;
        }
        if (m_surface.format() == PixelFormat::Rgb24) {
            // Each pixel stores four bytes, the fourth overwritten by the next pixel; the last
            // one stores exactly three.
            uint8_t* dst = m_surface.row(sy) + 3 * static_cast<size_t>(sx);
            int i = 0;
            for (; i + 1 < count; ++i, dst += 3)
                std::memcpy(dst, &m_entry_device[src[i]], 4);
            if (i < count) {
                uint32_t v = m_entry_device[src[i]];
                dst[0] = static_cast<uint8_t>(v);
                dst[1] = static_cast<uint8_t>(v >> 8);
                dst[2] = static_cast<uint8_t>(v >> 16);
            }
            return;
        }
    }
    uint32_t* v = m_values.data();
    unpack_dib_row(row, m_format.bit_count(), col, count, v);
    if (m_format.bit_count() <= 8) {
        // Dithering needs the intensity of the true colour, so it takes the RGB table; 24-bit
        // pixels are likewise left as RGB in that case.
        const auto& table = dither ? m_entry_rgb : m_entry_device;
        for (int i = 0; i < count; ++i)
            v[i] = table[v[i]];
    } else if (!dither) {
        for (int i = 0; i < count; ++i)
            v[i] = rgb_device(v[i]);
    }
    write_values(sx, sy, count);
}

void DibPainter::convert_indices(const uint8_t* indices, int count, int sx, int sy) {
    uint32_t* v = m_values.data();
    const auto& table = m_dither == DibDither::OrderedMono ? m_entry_rgb : m_entry_device;
    for (int i = 0; i < count; ++i)
        v[i] = table[indices[i]];
    write_values(sx, sy, count);
}

namespace {

// Receives decoded RLE runs, places them on the surface and hands on the visible pieces. It keeps
// a reference to the placement, so it must not outlive the paint() call that made it.
class SpanPainter final : public RleSpanSink {
public:
    using Convert = void (*)(void* painter, const uint8_t* indices, int count, int sx, int sy);

    SpanPainter(const Rect& area, const DibPlacement& placement, int first_row,
                std::span<const Rect> clip, void* painter, Convert convert)
        : m_area(area), m_placement(placement), m_first_row(first_row), m_clip(clip),
          m_painter(painter), m_convert(convert) {}

    void span(int row, int x, const uint8_t* indices, int count) override {
        int r = m_first_row + row;
        // DIB rows count upwards and surface rows downwards: with dst.top 10 and row_at_top 99,
        // DIB row 97 lands on surface row 12.
        int sy = m_placement.dst.top + (m_placement.row_at_top - r);
        if (sy < m_area.top || sy >= m_area.bottom)
            return;
        int sx = m_placement.dst.left + (x - m_placement.src_left);
        for (const Rect& c : m_clip) {
            if (sy < c.top || sy >= c.bottom)
                continue;
            int left = std::max({sx, c.left, m_area.left});
            int right = std::min({sx + count, c.right, m_area.right});
            // Indices cut off on the left are skipped: a run at sx -3 clipped to column 0 starts
            // at its fourth index.
            if (left < right)
                m_convert(m_painter, indices + (left - sx), right - left, left, sy);
        }
    }

private:
    Rect m_area;
    const DibPlacement& m_placement;
    int m_first_row;
    std::span<const Rect> m_clip;
    void* m_painter;
    Convert m_convert;
};

} // namespace

bool DibPainter::paint(std::span<const uint8_t> bits, int first_row, int rows,
                       const DibPlacement& placement, std::span<const Rect> clip) {
    const Rect& dst = placement.dst;
    // The part of the destination that shows pixels of the DIB and of the band.
    int last_row = std::min(first_row + rows, m_format.height()) - 1;
    // A band with no rows inside the DIB leaves nothing to paint, which counts as success.
    if (last_row < first_row)
        return true;
    Rect area = dst.intersected({0, 0, m_surface.width(), m_surface.height()});
    // Limits the area to pixels the band really holds, so no column or row index below can leave
    // the DIB. With dst.top 0, row_at_top 99 and band rows 20 to 29, surface rows 70 to 79 remain.
    area =
        area.intersected({dst.left - placement.src_left, dst.top + placement.row_at_top - last_row,
                          dst.left - placement.src_left + m_format.width(),
                          dst.top + placement.row_at_top - first_row + 1});
    if (area.empty())
        return true;

    if (m_format.compression() != DibCompression::Rgb) {
        RleDepth depth =
            m_format.compression() == DibCompression::Rle8 ? RleDepth::Rle8 : RleDepth::Rle4;
        SpanPainter sink(area, placement, first_row, clip, this,
                         [](void* p, const uint8_t* indices, int count, int sx, int sy) {
                             static_cast<DibPainter*>(p)->convert_indices(indices, count, sx, sy);
                         });
        // The decoder counts rows from the start of the band; SpanPainter adds first_row back.
        rle_decode(depth, bits, m_format.width(), last_row - first_row + 1, sink);
        return true;
    }

    const size_t row_size = m_format.row_size();
    for (const Rect& c : clip) {
        Rect part = area.intersected(c);
        for (int sy = part.top; sy < part.bottom; ++sy) {
            int r = placement.row_at_top - (sy - dst.top);
            // `bits` begins at row first_row, not at the bottom row of the whole picture.
            size_t offset = static_cast<size_t>(r - first_row) * row_size;
            // A row that is not fully present is skipped and the surface keeps its old pixels
            // there; the other rows are still painted.
            if (offset + row_size > bits.size())
                continue;
            int col = placement.src_left + (part.left - dst.left);
            convert_segment(bits.data() + offset, col, part.width(), part.left, sy);
        }
    }
    return true;
}

} // namespace w16::gdi

// DIB pixels onto a surface, pixel for pixel: the work under SetDIBits, SetDIBitsToDevice and
// CreateDIBitmap. The painter maps the colour table once to device values (through whatever the
// destination says a colour or palette index becomes), then converts row segments with table
// lookups. RLE pictures are decoded into spans, so pixels that a delta or an early end skips keep
// the destination's value. On a monochrome printer the colours go through an ordered dither by
// intensity instead, phased on the surface's own pixel grid so that bands join seamlessly.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "gdi/dib_format.h"
#include "gdi/dib_nearest_colour.h"
#include "gdi/geometry.h"
#include "gdi/surface.h"

namespace w16::gdi {

// What a destination makes of the DIB's colours.
class DibColourTarget {
public:
    // The device value that shows 0xRRGGBB.
    virtual uint32_t device_value(uint32_t rgb) const = 0;
    // The device value and the colour of entry `index` of the destination's logical palette
    // (DIB_PAL_COLORS tables).
    virtual uint32_t palette_device_value(uint16_t index) const = 0;
    virtual uint32_t palette_rgb(uint16_t index) const = 0;
    // The device values of `count` colours at once, as device_value gives them one by one; a
    // target that answers a whole colour table faster overrides it.
    virtual void device_values(const uint32_t* rgb, uint32_t* out, size_t count) const;

protected:
    ~DibColourTarget() = default;
};

enum class DibDither : uint8_t { None, OrderedMono };

// Where the picture lands: DIB column `src_left` at surface column `dst.left`, and the DIB row
// `row_at_top` (counted from the bottom) at surface row `dst.top`; `dst` is the destination
// rectangle on the surface. Nothing is drawn outside `dst`, the clip rectangles and the surface.
struct DibPlacement {
    Rect dst;
    int src_left = 0;
    int row_at_top = 0;
};

class DibPainter {
public:
    DibPainter(const DibFormat& format, Surface& surface, const DibColourTarget& target,
               DibDither dither);

    // Paints the DIB rows [first_row, first_row + rows) whose pixels are `bits` (uncompressed:
    // rows of row_size() from first_row on; RLE: the code stream, whose first row is
    // first_row). `bits` holds exactly what the header implies; nothing past it is read.
    // Returns false only for RLE data that a band cannot hold.
    bool paint(std::span<const uint8_t> bits, int first_row, int rows,
               const DibPlacement& placement, std::span<const Rect> clip);

    // The dither is phased on device coordinates: surface pixel (x, y) is device pixel
    // (x - origin.x, y - origin.y), so the bands of one page continue each other's pattern.
    void set_dither_origin(Point origin) { m_dither_origin = origin; }

private:
    void convert_segment(const uint8_t* row, int col, int count, int sx, int sy);
    void convert_indices(const uint8_t* indices, int count, int sx, int sy);
    void write_values(int sx, int sy, int count);
    uint32_t rgb_device(uint32_t rgb);

    const DibFormat& m_format;
    Surface& m_surface;
    const DibColourTarget& m_target;
    DibDither m_dither;
    std::array<uint32_t, 256> m_entry_device{};
    std::array<uint32_t, 256> m_entry_rgb{};
    std::array<uint8_t, 256> m_entry_byte{};
    bool m_direct_rgb24 = false;
    // An 8-bit picture whose table names the surface's own indices: rows copy unchanged.
    bool m_direct_index8 = false;
    Point m_dither_origin{0, 0};
    // A small cache for 24-bit pictures on indexed surfaces.
    struct CacheEntry {
        uint32_t key = 0;
        uint32_t value = 0;
    };
    std::vector<CacheEntry> m_cache;
    std::vector<uint32_t> m_values;
};

} // namespace w16::gdi

// A surface is the pixels of one device bitmap, the screen or a printer page: rows top first,
// in one of the device formats. An indexed surface carries no colours of its own: what an index
// means is the device's business (the screen's hardware palette, the VGA colours, black and white
// for a monochrome bitmap).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gdi/pixel_format.h"

namespace w16::gdi {

class Surface {
public:
    Surface() = default;
    Surface(int width, int height, PixelFormat format);

    int width() const { return m_width; }
    int height() const { return m_height; }
    PixelFormat format() const { return m_format; }
    // Bytes from one row to the next.
    size_t stride() const { return m_stride; }
    bool empty() const { return m_width <= 0 || m_height <= 0; }

    uint8_t* row(int y) { return m_pixels.data() + static_cast<size_t>(y) * m_stride; }
    const uint8_t* row(int y) const { return m_pixels.data() + static_cast<size_t>(y) * m_stride; }
    uint8_t* data() { return m_pixels.data(); }
    const uint8_t* data() const { return m_pixels.data(); }
    size_t size_bytes() const { return m_pixels.size(); }

    // The raw value of one pixel: the index for Mono1, Planar4 and Index8, the packed colour for
    // Rgb16 (0x7FFF max) and Rgb24 (0xRRGGBB). Slow paths and tests only.
    uint32_t get(int x, int y) const;
    void set(int x, int y, uint32_t value);
    void fill(uint32_t value);

private:
    int m_width = 0;
    int m_height = 0;
    PixelFormat m_format = PixelFormat::Mono1;
    size_t m_stride = 0;
    std::vector<uint8_t> m_pixels;
};

} // namespace w16::gdi

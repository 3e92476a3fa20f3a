/*
 * Stores a bitmap's pixels in one contiguous buffer and gives checked access to single pixels plus
 * a fast whole-surface fill. The pixel layout itself is left to read_pixel and write_pixel.
 */
#include "gdi/surface.h"

#include <cstring>

#include "kernel/verify.h"

namespace w16::gdi {

// A negative size becomes 0, which makes empty() true. m_stride is declared before m_pixels
// because the buffer size is computed from it.
Surface::Surface(int width, int height, PixelFormat format)
    : m_width(width > 0 ? width : 0), m_height(height > 0 ? height : 0), m_format(format),
      m_stride(row_stride(width, format)),
      m_pixels(m_stride * static_cast<size_t>(m_height > 0 ? m_height : 0)) {}

uint32_t Surface::get(int x, int y) const {
    VERIFY(x >= 0 && y >= 0 && x < m_width && y < m_height);
    return read_pixel(m_format, row(y), x);
}

void Surface::set(int x, int y, uint32_t value) {
    VERIFY(x >= 0 && y >= 0 && x < m_width && y < m_height);
    write_pixel(m_format, row(y), x, value);
}

void Surface::fill(uint32_t value) {
    if (empty())
        return;
    switch (m_format) {
    // One byte covers eight pixels, so the index bit is spread over the whole byte; row padding is
    // filled too.
    case PixelFormat::Mono1:
        std::memset(m_pixels.data(), (value & 1) ? 0xFF : 0x00, m_pixels.size());
        return;
    // Only the low four bits count: a value of 0x1F fills with 0x0F.
    case PixelFormat::Planar4:
        std::memset(m_pixels.data(), static_cast<int>(value & 0x0F), m_pixels.size());
        return;
    case PixelFormat::Index8:
        std::memset(m_pixels.data(), static_cast<int>(value & 0xFF), m_pixels.size());
        return;
    case PixelFormat::Rgb16:
    case PixelFormat::Rgb24:
        // One row pixel by pixel, the others copied from it.
        for (int x = 0; x < m_width; ++x)
            set(x, 0, value);
        for (int y = 1; y < m_height; ++y)
            std::memcpy(row(y), row(0), m_stride);
        return;
    }
}

} // namespace w16::gdi

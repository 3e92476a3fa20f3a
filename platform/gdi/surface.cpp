#include "gdi/surface.h"

#include <cstring>

#include "kernel/verify.h"

namespace w16::gdi {

int bits_per_pixel(PixelFormat format) {
    switch (format) {
    case PixelFormat::Mono1:
        return 1;
    case PixelFormat::Planar4:
        return 4;
    case PixelFormat::Index8:
        return 8;
    case PixelFormat::Rgb16:
        return 16;
    case PixelFormat::Rgb24:
        return 24;
    }
    VERIFY_NOT_REACHED();
}

static size_t stride_for(int width, PixelFormat format) {
    size_t w = width > 0 ? static_cast<size_t>(width) : 0;
    switch (format) {
    case PixelFormat::Mono1:
        return ((w + 15) / 16) * 2;
    case PixelFormat::Planar4:
    case PixelFormat::Index8:
        return w;
    case PixelFormat::Rgb16:
        return w * 2;
    case PixelFormat::Rgb24:
        return w * 3;
    }
    VERIFY_NOT_REACHED();
}

Surface::Surface(int width, int height, PixelFormat format)
    : m_width(width > 0 ? width : 0), m_height(height > 0 ? height : 0), m_format(format),
      m_stride(stride_for(width, format)),
      m_pixels(m_stride * static_cast<size_t>(m_height > 0 ? m_height : 0)) {}

uint32_t Surface::get(int x, int y) const {
    VERIFY(x >= 0 && y >= 0 && x < m_width && y < m_height);
    const uint8_t* r = row(y);
    switch (m_format) {
    case PixelFormat::Mono1:
        return (r[x >> 3] >> (7 - (x & 7))) & 1;
    case PixelFormat::Planar4:
        return r[x] & 0x0F;
    case PixelFormat::Index8:
        return r[x];
    case PixelFormat::Rgb16:
        return (r[2 * x] | (r[2 * x + 1] << 8)) & 0x7FFF;
    case PixelFormat::Rgb24:
        return static_cast<uint32_t>(r[3 * x]) | (static_cast<uint32_t>(r[3 * x + 1]) << 8) |
               (static_cast<uint32_t>(r[3 * x + 2]) << 16);
    }
    VERIFY_NOT_REACHED();
}

void Surface::set(int x, int y, uint32_t value) {
    VERIFY(x >= 0 && y >= 0 && x < m_width && y < m_height);
    uint8_t* r = row(y);
    switch (m_format) {
    case PixelFormat::Mono1: {
        uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        if (value & 1)
            r[x >> 3] |= bit;
        else
            r[x >> 3] &= static_cast<uint8_t>(~bit);
        return;
    }
    case PixelFormat::Planar4:
        r[x] = static_cast<uint8_t>(value & 0x0F);
        return;
    case PixelFormat::Index8:
        r[x] = static_cast<uint8_t>(value);
        return;
    case PixelFormat::Rgb16:
        r[2 * x] = static_cast<uint8_t>(value);
        r[2 * x + 1] = static_cast<uint8_t>((value >> 8) & 0x7F);
        return;
    case PixelFormat::Rgb24:
        // The packed value is 0xRRGGBB; memory holds blue, green, red.
        r[3 * x] = static_cast<uint8_t>(value);
        r[3 * x + 1] = static_cast<uint8_t>(value >> 8);
        r[3 * x + 2] = static_cast<uint8_t>(value >> 16);
        return;
    }
}

void Surface::fill(uint32_t value) {
    if (empty())
        return;
    switch (m_format) {
    case PixelFormat::Mono1:
        std::memset(m_pixels.data(), (value & 1) ? 0xFF : 0x00, m_pixels.size());
        return;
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

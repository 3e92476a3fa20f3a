// The device pixel formats and the facts that every reader and writer of their rows shares: how
// many bits and bytes a pixel takes, which bits its value can hold, where a pixel lies in a row,
// and how the 5-5-5 colours widen to 8 bits a channel and back. Everything that touches pixels
// takes these from here, so the screen, the screenshots and the pages agree on every colour.
#pragma once

#include <cstddef>
#include <cstdint>

namespace w16::gdi {

enum class PixelFormat : uint8_t {
    Mono1,   // 1 bit per pixel, most significant bit first; 0 is black, 1 is white
    Planar4, // VGA: 4 planes of 1 bit; kept as one colour index 0..15 per byte
    Index8,  // one palette index per byte
    Rgb16,   // 5-5-5, bit 15 clear, little-endian words
    Rgb24,   // blue, green, red bytes
};

// Bits per pixel as the API reports it (GetObject's bmPlanes * bmBitsPixel).
constexpr int bits_per_pixel(PixelFormat format) {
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
    return 0;
}

// Bytes one pixel takes in a row; 0 for Mono1, which packs eight pixels in a byte.
constexpr int bytes_per_pixel(PixelFormat format) {
    switch (format) {
    case PixelFormat::Mono1:
        return 0;
    case PixelFormat::Planar4:
    case PixelFormat::Index8:
        return 1;
    case PixelFormat::Rgb16:
        return 2;
    case PixelFormat::Rgb24:
        return 3;
    }
    return 0;
}

// The bits a pixel value can hold: all of them set is the value that inverts nothing when ANDed
// and everything when XORed.
constexpr uint32_t value_mask(PixelFormat format) {
    switch (format) {
    case PixelFormat::Mono1:
        return 0x1;
    case PixelFormat::Planar4:
        return 0xF;
    case PixelFormat::Index8:
        return 0xFF;
    case PixelFormat::Rgb16:
        return 0x7FFF;
    case PixelFormat::Rgb24:
        return 0xFFFFFF;
    }
    return 0;
}

// Bytes from one row to the next for `width` pixels: monochrome rows are whole 16-bit words,
// as the API's bitmap bits are.
constexpr size_t row_stride(int width, PixelFormat format) {
    size_t w = width > 0 ? static_cast<size_t>(width) : 0;
    if (format == PixelFormat::Mono1)
        return ((w + 15) / 16) * 2;
    return w * static_cast<size_t>(bytes_per_pixel(format));
}

// The value of pixel `x` of a row: the index for Mono1, Planar4 and Index8, the packed colour
// for Rgb16 (0x7FFF at most) and Rgb24 (0xRRGGBB).
inline uint32_t read_pixel(PixelFormat format, const uint8_t* row, int x) {
    switch (format) {
    case PixelFormat::Mono1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case PixelFormat::Planar4:
        return row[x] & 0x0F;
    case PixelFormat::Index8:
        return row[x];
    case PixelFormat::Rgb16:
        return (row[2 * x] | (row[2 * x + 1] << 8)) & 0x7FFF;
    case PixelFormat::Rgb24:
        return static_cast<uint32_t>(row[3 * x]) | (static_cast<uint32_t>(row[3 * x + 1]) << 8) |
               (static_cast<uint32_t>(row[3 * x + 2]) << 16);
    }
    return 0;
}

// Writes pixel `x` of a row; bits beyond the format's value mask are dropped.
inline void write_pixel(PixelFormat format, uint8_t* row, int x, uint32_t value) {
    switch (format) {
    case PixelFormat::Mono1: {
        uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        if (value & 1)
            row[x >> 3] |= bit;
        else
            row[x >> 3] &= static_cast<uint8_t>(~bit);
        return;
    }
    case PixelFormat::Planar4:
        row[x] = static_cast<uint8_t>(value & 0x0F);
        return;
    case PixelFormat::Index8:
        row[x] = static_cast<uint8_t>(value);
        return;
    case PixelFormat::Rgb16:
        row[2 * x] = static_cast<uint8_t>(value);
        row[2 * x + 1] = static_cast<uint8_t>((value >> 8) & 0x7F);
        return;
    case PixelFormat::Rgb24:
        row[3 * x] = static_cast<uint8_t>(value);
        row[3 * x + 1] = static_cast<uint8_t>(value >> 8);
        row[3 * x + 2] = static_cast<uint8_t>(value >> 16);
        return;
    }
}

// A 5-bit channel widened to 8 bits with its high bits repeated below, so 0 is 0 and 31 is 255.
constexpr uint8_t expand_5_to_8(uint32_t channel) {
    return static_cast<uint8_t>(((channel & 31) << 3) | ((channel & 31) >> 2));
}
// A 5-5-5 pixel as 0xRRGGBB, and an 0xRRGGBB colour as the 5-5-5 pixel that shows it.
constexpr uint32_t rgb555_to_888(uint32_t v) {
    return (uint32_t{expand_5_to_8(v >> 10)} << 16) | (uint32_t{expand_5_to_8(v >> 5)} << 8) |
           expand_5_to_8(v);
}
constexpr uint32_t rgb888_to_555(uint32_t rgb) {
    return (((rgb >> 19) & 31) << 10) | (((rgb >> 11) & 31) << 5) | ((rgb >> 3) & 31);
}

} // namespace w16::gdi

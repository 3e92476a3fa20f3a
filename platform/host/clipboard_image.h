// Pictures between the platform's clipboard and the host's. The platform's side is a packed DIB
// (CF_DIB, and what a bitmap or a metafile picture is drawn into); the host's is a PNG file, or a
// BMP file from the programs that offer one. Every reader checks each length and offset against
// the bytes it was given: the host's bytes come from any program.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "gdi/color.h"
#include "kernel/result.h"

namespace w16::host {

// The largest picture taken either way: the platform's coordinates are 16-bit, and a picture of
// more pixels than this would take hundreds of megabytes of the session's memory.
inline constexpr int kMaxPictureSide = 32767;
inline constexpr uint64_t kMaxPicturePixels = uint64_t{64} << 20;

struct HostPicture {
    int width = 0;
    int height = 0;
    // With a palette every pixel is one byte, an index into it; without, three bytes of red,
    // green and blue.
    std::vector<gdi::Rgb> palette;
    std::vector<uint8_t> pixels; // rows top first, no padding

    bool indexed() const { return !palette.empty(); }
    gdi::Rgb at(int x, int y) const;
};

// Any DIB the platform's DIB functions take (the 40- or 12-byte header, 1, 4, 8 or 24 bits,
// uncompressed or RLE). Pixels that an RLE picture leaves unset are its colour 0.
Result<HostPicture> picture_of_dib(std::span<const uint8_t> packed);
// A packed DIB of 8 bits with the picture's palette, or of 24 bits.
std::vector<uint8_t> dib_of_picture(const HostPicture& picture);

// A PNG of 8 bits with the palette for an indexed picture, of 24 bits otherwise.
Result<std::vector<uint8_t>> png_of_picture(const HostPicture& picture);
// A PNG of any colour type and depth. A palette picture keeps its palette; transparency is laid
// over white, as the picture would show on paper.
Result<HostPicture> picture_of_png(std::span<const uint8_t> file);

// A BMP file as a packed DIB. What the platform takes as it is (bottom-up rows of 1, 4, 8 or 24
// bits, uncompressed or RLE) keeps its pixels and header, shortened to 40 bytes; top-down rows,
// 16 and 32 bits and bit fields are converted as picture_of_png's pictures are.
Result<std::vector<uint8_t>> dib_of_bmp_file(std::span<const uint8_t> file);

} // namespace w16::host

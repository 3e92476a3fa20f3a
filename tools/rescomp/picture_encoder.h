// Pixel art to the resource layouts of pictures: a packed DIB for BITMAP (uncompressed, or RLE8
// when asked), the icon image for ICON, and the hot spot with a monochrome icon image for CURSOR.
#pragma once

#include <cstdint>
#include <vector>

#include "pixel_art.h"

namespace rescomp {

enum class BitmapCompression { None, Rle8 };

std::vector<uint8_t> encode_bitmap(const PixelArt& art, BitmapCompression compression);
std::vector<uint8_t> encode_icon(const PixelArt& art);
std::vector<uint8_t> encode_cursor(const PixelArt& art);

// The RLE8 encoding of 8-bit rows (bottom row first, `width` bytes each, unpadded): runs, absolute
// runs of three or more, an end of line after each row but the last, and the end of the bitmap.
std::vector<uint8_t> rle8_encode(const std::vector<uint8_t>& rows, int width, int height);

} // namespace rescomp

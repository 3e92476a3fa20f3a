// Row converters between DIB rows, surface rows and a row of 32-bit values. A value is a device
// pixel (an index, or the packed 5-5-5 or 0xRRGGBB colour) on the surface side, and a colour
// table index or a 0xRRGGBB colour on the DIB side. Every converter is one tight loop per format;
// callers map values between the two sides with tables in between.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gdi/surface.h"

namespace w16::gdi {

// Pixels [x, x + count) of row `y`, which the caller has clipped to the surface.
void read_surface_row(const Surface& surface, int y, int x, int count, uint32_t* out);
void write_surface_row(Surface& surface, int y, int x, int count, const uint32_t* values);

// Pixels [x, x + count) of one DIB row of `bits` per pixel: indices, or 0xRRGGBB for 24 bits.
void unpack_dib_row(const uint8_t* row, int bits, int x, int count, uint32_t* out);
// Writes `count` values as the first pixels of a DIB row and zeroes the rest of its `row_size`
// bytes, so padding never carries old memory.
void pack_dib_row(const uint32_t* values, int bits, int count, uint8_t* row, size_t row_size);

// out[i] = table[src[i]] for `count` bytes: indices of one palette as another's.
void map_bytes(const uint8_t* src, int count, const uint8_t* table, uint8_t* out);

} // namespace w16::gdi

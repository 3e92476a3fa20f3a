// The boolean function of a ternary raster operation applied to bytes of pixels: the
// destination bytes `d` become f(P, S, D) bit by bit, with `s` and `p` the source and pattern
// bytes at the same positions. The common functions have their own loops.
#pragma once

#include <cstddef>
#include <cstdint>

namespace w16::gdi {

void apply_rop(uint8_t function, uint8_t* d, const uint8_t* s, const uint8_t* p, size_t n);

} // namespace w16::gdi

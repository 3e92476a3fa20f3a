// The boolean function of a ternary raster operation applied to bytes of pixels: the
// destination bytes `d` become f(P, S, D) bit by bit, with `s` and `p` the source and pattern
// bytes at the same positions. The common functions have their own loops.
#pragma once

#include <cstddef>
#include <cstdint>

namespace w16::gdi {

void apply_rop(uint8_t function, uint8_t* d, const uint8_t* s, const uint8_t* p, size_t n);

// The function on one word of bits; the slow path and the other raster code's reference.
inline uint64_t rop_eval(uint8_t f, uint64_t p, uint64_t s, uint64_t d) {
    uint64_t r = 0;
    for (int m = 0; m < 8; ++m)
        if (f & (1 << m))
            r |= ((m & 4) ? p : ~p) & ((m & 2) ? s : ~s) & ((m & 1) ? d : ~d);
    return r;
}

} // namespace w16::gdi

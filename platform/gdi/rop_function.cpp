/*
 * Combines pattern, source and destination bytes with the boolean function that a code byte
 * selects. apply_rop handles the common codes itself and sends the rest through kLoops, a table
 * with one compiled loop per code. Both routes rely on for_words, which walks the three buffers in
 * step.
 */
#include "gdi/rop_function.h"

#include <array>
#include <cstring>
#include <utility>

namespace w16::gdi {

namespace {

// All three words are loaded before d is written, so d may be the same buffer as s or p. Both s
// and p are read for n bytes even when op ignores them. With n = 19, two words cover bytes 0 to 15
// and the tail loop does the last three.
template <class Op>
void for_words(uint8_t* d, const uint8_t* s, const uint8_t* p, size_t n, Op op) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t dw, sw, pw;
        // memcpy allows buffers at any alignment, which a cast to uint64_t* would not.
        std::memcpy(&dw, d + i, 8);
        std::memcpy(&sw, s + i, 8);
        std::memcpy(&pw, p + i, 8);
        dw = op(pw, sw, dw);
        std::memcpy(d + i, &dw, 8);
    }
    for (; i < n; ++i)
        d[i] = static_cast<uint8_t>(op(p[i], s[i], d[i]));
}

// The function with its code known at compile time: the sum of minterms folds into a few
// word operations.
template <uint8_t F> uint64_t eval_fixed(uint64_t p, uint64_t s, uint64_t d) {
    // Bit 4P + 2S + D of F is the result for those inputs. F = 0xB8 has bits 3, 4, 5 and 7 set,
    // which reduces to (s & d) | (p & ~s): the destination stays where the source is 1 and the
    // pattern shows where it is 0.
    uint64_t r = 0;
    if constexpr ((F & 0x01) != 0)
        r |= ~p & ~s & ~d;
    if constexpr ((F & 0x02) != 0)
        r |= ~p & ~s & d;
    if constexpr ((F & 0x04) != 0)
        r |= ~p & s & ~d;
    if constexpr ((F & 0x08) != 0)
        r |= ~p & s & d;
    if constexpr ((F & 0x10) != 0)
        r |= p & ~s & ~d;
    if constexpr ((F & 0x20) != 0)
        r |= p & ~s & d;
    if constexpr ((F & 0x40) != 0)
        r |= p & s & ~d;
    if constexpr ((F & 0x80) != 0)
        r |= p & s & d;
    return r;
}

using RopLoop = void (*)(uint8_t*, const uint8_t*, const uint8_t*, size_t);

template <uint8_t F> void rop_loop(uint8_t* d, const uint8_t* s, const uint8_t* p, size_t n) {
    for_words(d, s, p, n,
              [](uint64_t pw, uint64_t sw, uint64_t dw) { return eval_fixed<F>(pw, sw, dw); });
}

template <size_t... I> constexpr std::array<RopLoop, 256> make_loops(std::index_sequence<I...>) {
    return {&rop_loop<static_cast<uint8_t>(I)>...};
}

constexpr std::array<RopLoop, 256> kLoops = make_loops(std::make_index_sequence<256>{});

} // namespace

void apply_rop(uint8_t f, uint8_t* d, const uint8_t* s, const uint8_t* p, size_t n) {
    switch (f) {
    case 0x00:
        std::memset(d, 0x00, n);
        return; // BLACKNESS
    case 0xFF:
        std::memset(d, 0xFF, n);
        return; // WHITENESS
    case 0xCC:
        // Plain memcpy, so d and s must not overlap here.
        std::memcpy(d, s, n);
        return; // SRCCOPY
    case 0xF0:
        std::memcpy(d, p, n);
        return; // PATCOPY
    case 0xAA:
        return; // the destination as it is
    case 0x55:  // DSTINVERT
        for_words(d, s, p, n, [](uint64_t, uint64_t, uint64_t dw) { return ~dw; });
        return;
    case 0x66: // SRCINVERT
        for_words(d, s, p, n, [](uint64_t, uint64_t sw, uint64_t dw) { return sw ^ dw; });
        return;
    case 0x5A: // PATINVERT
        for_words(d, s, p, n, [](uint64_t pw, uint64_t, uint64_t dw) { return pw ^ dw; });
        return;
    case 0x88: // SRCAND
        for_words(d, s, p, n, [](uint64_t, uint64_t sw, uint64_t dw) { return sw & dw; });
        return;
    case 0xEE: // SRCPAINT
        for_words(d, s, p, n, [](uint64_t, uint64_t sw, uint64_t dw) { return sw | dw; });
        return;
    default:
        kLoops[f](d, s, p, n);
        return;
    }
}

} // namespace w16::gdi

/*
 * Moves rows of pixels between packed memory and arrays of one 32-bit value per pixel, and maps
 * rows of bytes through a 256-entry table. The surface pair and the DIB pair use the same kind of
 * value array, so a row read by one can be written by the other once its values are mapped. Ranges
 * and buffers are taken as given: the caller makes sure that they fit the row. No state passes
 * between calls; the one file-wide value is a processor check that decides whether map_bytes
 * starts on its wide path.
 */
#include "gdi/dib_rows.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace w16::gdi {

namespace {

#if defined(__x86_64__)
// Sixty-four bytes a step, the whole table held in four registers: one permute looks each
// index up in the low half, one in the high half, and the index's top bit picks between them.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int
map_bytes_vbmi(const uint8_t* src, int count, const uint8_t* table, uint8_t* out) {
    // The loads need no alignment, so the table may lie anywhere, but all 256 bytes must be
    // readable whatever indices occur in the row.
    const __m512i t0 = _mm512_loadu_si512(table);
    const __m512i t1 = _mm512_loadu_si512(table + 64);
    const __m512i t2 = _mm512_loadu_si512(table + 128);
    const __m512i t3 = _mm512_loadu_si512(table + 192);
    int i = 0;
    for (; i + 64 <= count; i += 64) {
        __m512i index = _mm512_loadu_si512(src + i);
        // The permute uses the low seven bits of each index byte, and bit 6 picks between its two
        // registers. Index 200 has low bits 72, so the high lookup takes entry 8 of t3, which is
        // table[200]; the low lookup's table[72] is dropped by the blend.
        __m512i low = _mm512_permutex2var_epi8(t0, index, t1);
        __m512i high = _mm512_permutex2var_epi8(t2, index, t3);
        __mmask64 upper = _mm512_movepi8_mask(index);
        _mm512_storeu_si512(out + i, _mm512_mask_blend_epi8(upper, low, high));
    }
    // The number of bytes done, a multiple of 64; map_bytes carries on from there.
    return i;
}

// Both features are tested because the permute needs VBMI and the byte mask and blend need BW. The
// target attribute is on that one function, so the rest of the file still runs on processors
// without them.
const bool kHasVbmi = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
#endif

} // namespace

void map_bytes(const uint8_t* src, int count, const uint8_t* table, uint8_t* out) {
    // The three stages share this position. With the wide path, 150 bytes go as 128, then two
    // blocks of eight, then six single lookups.
    int i = 0;
#if defined(__x86_64__)
    if (kHasVbmi)
        i = map_bytes_vbmi(src, count, table, out);
#endif
    // Eight lookups make one 64-bit store.
    for (; i + 8 <= count; i += 8) {
        // The lookup for src[i] sits in the lowest byte, which a little-endian store puts first in
        // memory. All eight source bytes are read before the store.
        uint64_t v = uint64_t{table[src[i]]} | uint64_t{table[src[i + 1]]} << 8 |
                     uint64_t{table[src[i + 2]]} << 16 | uint64_t{table[src[i + 3]]} << 24 |
                     uint64_t{table[src[i + 4]]} << 32 | uint64_t{table[src[i + 5]]} << 40 |
                     uint64_t{table[src[i + 6]]} << 48 | uint64_t{table[src[i + 7]]} << 56;
        std::memcpy(out + i, &v, 8);
    }
    for (; i < count; ++i)
        out[i] = table[src[i]];
}

void read_surface_row(const Surface& surface, int y, int x, int count, uint32_t* out) {
    const uint8_t* row = surface.row(y);
    switch (surface.format()) {
    case PixelFormat::Mono1:
        for (int i = 0; i < count; ++i) {
            // The leftmost pixel of a byte is its top bit: pixel 10 is in byte 1, shifted down by
            // 5.
            int px = x + i;
            out[i] = (row[px >> 3] >> (7 - (px & 7))) & 1;
        }
        return;
    case PixelFormat::Planar4:
        // In this format a pixel takes a whole byte of the row, with its index in the low four
        // bits.
        for (int i = 0; i < count; ++i)
            out[i] = row[x + i] & 0x0F;
        return;
    case PixelFormat::Index8:
        for (int i = 0; i < count; ++i)
            out[i] = row[x + i];
        return;
    case PixelFormat::Rgb16: {
        const uint8_t* p = row + 2 * static_cast<size_t>(x);
        // The low byte comes first. Bit 15 is masked off so that equal 5-5-5 colours always
        // compare and map as equal values.
        for (int i = 0; i < count; ++i, p += 2)
            out[i] = (p[0] | (p[1] << 8)) & 0x7FFF;
        return;
    }
    case PixelFormat::Rgb24: {
        const uint8_t* p = row + 3 * static_cast<size_t>(x);
        for (int i = 0; i < count; ++i, p += 3)
            out[i] = p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16);
        return;
    }
    }
}

void write_surface_row(Surface& surface, int y, int x, int count, const uint32_t* values) {
    uint8_t* row = surface.row(y);
    switch (surface.format()) {
    case PixelFormat::Mono1: {
        // With x = 5 and count = 20 the three stages take 3, 16 and 1 pixels. The end stages
        // change single bits so that neighbouring pixels in a shared byte survive; the middle
        // stage owns its bytes and overwrites them.
        int i = 0;
        // Leading pixels up to a byte boundary, whole bytes, then the tail.
        for (; i < count && ((x + i) & 7); ++i) {
            int px = x + i;
            uint8_t bit = static_cast<uint8_t>(0x80 >> (px & 7));
            row[px >> 3] =
                static_cast<uint8_t>(values[i] & 1 ? row[px >> 3] | bit : row[px >> 3] & ~bit);
        }
        for (; i + 8 <= count; i += 8) {
            const uint32_t* v = values + i;
            row[(x + i) >> 3] = static_cast<uint8_t>(
                ((v[0] & 1) << 7) | ((v[1] & 1) << 6) | ((v[2] & 1) << 5) | ((v[3] & 1) << 4) |
                ((v[4] & 1) << 3) | ((v[5] & 1) << 2) | ((v[6] & 1) << 1) | (v[7] & 1));
        }
        for (; i < count; ++i) {
            int px = x + i;
            uint8_t bit = static_cast<uint8_t>(0x80 >> (px & 7));
            row[px >> 3] =
                static_cast<uint8_t>(values[i] & 1 ? row[px >> 3] | bit : row[px >> 3] & ~bit);
        }
        return;
    }
    case PixelFormat::Planar4:
        for (int i = 0; i < count; ++i)
            row[x + i] = static_cast<uint8_t>(values[i] & 0x0F);
        return;
    case PixelFormat::Index8:
        for (int i = 0; i < count; ++i)
            row[x + i] = static_cast<uint8_t>(values[i]);
        return;
    case PixelFormat::Rgb16: {
        uint8_t* p = row + 2 * static_cast<size_t>(x);
        for (int i = 0; i < count; ++i, p += 2) {
            p[0] = static_cast<uint8_t>(values[i]);
            // Bit 15 is stored as zero, matching the mask that read_surface_row applies.
            p[1] = static_cast<uint8_t>((values[i] >> 8) & 0x7F);
        }
        return;
    }
    case PixelFormat::Rgb24: {
        uint8_t* p = row + 3 * static_cast<size_t>(x);
        for (int i = 0; i < count; ++i, p += 3) {
            p[0] = static_cast<uint8_t>(values[i]);
            p[1] = static_cast<uint8_t>(values[i] >> 8);
            p[2] = static_cast<uint8_t>(values[i] >> 16);
        }
        return;
    }
    }
}

void unpack_dib_row(const uint8_t* row, int bits, int x, int count, uint32_t* out) {
    switch (bits) {
    case 1:
        for (int i = 0; i < count; ++i) {
            int px = x + i;
            out[i] = (row[px >> 3] >> (7 - (px & 7))) & 1;
        }
        return;
    case 4:
        for (int i = 0; i < count; ++i) {
            // The left pixel of a pair is the high nibble: pixel 4 is the high half of byte 2 and
            // pixel 5 the low half.
            int px = x + i;
            out[i] = px & 1 ? row[px >> 1] & 0x0F : row[px >> 1] >> 4;
        }
        return;
    case 8:
        for (int i = 0; i < count; ++i)
            out[i] = row[x + i];
        return;
    case 24: {
        const uint8_t* p = row + 3 * static_cast<size_t>(x);
        for (int i = 0; i < count; ++i, p += 3)
            out[i] = p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16);
        return;
    }
    }
}

void pack_dib_row(const uint32_t* values, int bits, int count, uint8_t* row, size_t row_size) {
    // Bytes that hold pixels, rounded up: 10 pixels of 1 bit need 2, and 5 pixels of 4 bits need
    // 3.
    size_t used = (static_cast<size_t>(count) * bits + 7) / 8;
    switch (bits) {
    case 1: {
        // The bits are only ORed in below, so the bytes must start at zero.
        std::memset(row, 0, used);
        for (int i = 0; i < count; ++i)
            row[i >> 3] |= static_cast<uint8_t>((values[i] & 1) << (7 - (i & 7)));
        break;
    }
    case 4: {
        int i = 0;
        for (; i + 1 < count; i += 2)
            row[i >> 1] = static_cast<uint8_t>(((values[i] & 0x0F) << 4) | (values[i + 1] & 0x0F));
        // An odd count leaves one pixel, which goes in the high nibble with a zero beside it.
        if (i < count)
            row[i >> 1] = static_cast<uint8_t>((values[i] & 0x0F) << 4);
        break;
    }
    case 8:
        for (int i = 0; i < count; ++i)
            row[i] = static_cast<uint8_t>(values[i]);
        break;
    case 24: {
        uint8_t* p = row;
        for (int i = 0; i < count; ++i, p += 3) {
            p[0] = static_cast<uint8_t>(values[i]);
            p[1] = static_cast<uint8_t>(values[i] >> 8);
            p[2] = static_cast<uint8_t>(values[i] >> 16);
        }
        break;
    }
    }
    // Ten 1-bit pixels in a 4-byte row leave bytes 2 and 3 to clear. The pixels are already
    // written here, so the row must hold at least `used` bytes whatever row_size says.
    if (used < row_size)
        std::memset(row + used, 0, row_size - used);
}

} // namespace w16::gdi

#include "gdi/dib_extractor.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "gdi/dib_rows.h"

namespace w16::gdi {

namespace {

bool indexed(PixelFormat format) {
    return format == PixelFormat::Mono1 || format == PixelFormat::Planar4 ||
           format == PixelFormat::Index8;
}

#if defined(__x86_64__)
// Eight indices at a time through the map with one gathering load, each lane's three colour
// bytes shuffled together: 28 bytes are stored for 24, so the loop stops while at least two
// pixels (six bytes) of the row remain. Returns the pixels done.
__attribute__((target("avx2"))) int expand_indices_avx2(const uint8_t* src, int count,
                                                        const uint32_t* map, uint8_t* out) {
    const __m256i pick = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0,
                                          1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int i = 0;
    for (; i + 10 <= count; i += 8, out += 24) {
        __m256i index =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i)));
        __m256i colours = _mm256_i32gather_epi32(reinterpret_cast<const int*>(map), index, 4);
        __m256i packed = _mm256_shuffle_epi8(colours, pick);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm256_extracti128_si256(packed, 1));
    }
    return i;
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");

// Sixty-four indices a step: each colour byte is looked up apart in its table of 256, held in
// four registers (one permute per half of a table, the index's top bit picking between them),
// and the three rows of bytes are interleaved into the 192 bytes of the 64 pixels. `planes`
// holds the blue, green and red tables. Returns the pixels done.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int
expand_indices_vbmi(const uint8_t* src, int count, const uint8_t* planes, uint8_t* out) {
    __m512i table[3][4];
    for (int c = 0; c < 3; ++c)
        for (int q = 0; q < 4; ++q)
            table[c][q] = _mm512_loadu_si512(planes + 256 * c + 64 * q);
    // Output byte j of the step's 192 is colour j % 3 of pixel j / 3: an index into blue (0-63)
    // or green (64-127) for the first permute, then red put in where the mask says.
    struct Interleave {
        alignas(64) uint8_t index[3][64];
        __mmask64 red[3];
    };
    static const Interleave weave = [] {
        Interleave w{};
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 64; ++j) {
                int byte = 64 * k + j, pixel = byte / 3, colour = byte % 3;
                w.index[k][j] = static_cast<uint8_t>(pixel + (colour == 1 ? 64 : 0));
                if (colour == 2)
                    w.red[k] |= __mmask64{1} << j;
            }
        return w;
    }();
    int i = 0;
    for (; i + 64 <= count; i += 64, out += 192) {
        __m512i index = _mm512_loadu_si512(src + i);
        __mmask64 upper = _mm512_movepi8_mask(index);
        __m512i colour[3];
        for (int c = 0; c < 3; ++c)
            colour[c] = _mm512_mask_blend_epi8(
                upper, _mm512_permutex2var_epi8(table[c][0], index, table[c][1]),
                _mm512_permutex2var_epi8(table[c][2], index, table[c][3]));
        for (int k = 0; k < 3; ++k) {
            __m512i pick = _mm512_load_si512(weave.index[k]);
            __m512i blue_green = _mm512_permutex2var_epi8(colour[0], pick, colour[1]);
            _mm512_storeu_si512(out + 64 * k, _mm512_mask_permutexvar_epi8(blue_green, weave.red[k],
                                                                           pick, colour[2]));
        }
    }
    return i;
}

const bool kHasVbmi = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
#endif

} // namespace

DibExtractor::DibExtractor(const Surface& surface, std::span<const Rgb> device_colors, int bits,
                           std::span<const uint32_t> table, std::span<const int> exact)
    : m_surface(surface), m_bits(bits) {
    if (bits <= 8) {
        std::vector<ColourCandidate> candidates;
        candidates.reserve(table.size());
        for (size_t i = 0; i < table.size(); ++i)
            candidates.push_back({table[i], static_cast<uint32_t>(i)});
        m_nearest = NearestColour(std::move(candidates));
    }
    if (indexed(surface.format())) {
        for (uint32_t v = 0; v < 256; ++v) {
            Rgb c = v < device_colors.size() ? device_colors[v] : Rgb{};
            uint32_t rgb = rgb_to_888(c);
            if (bits > 8)
                m_device_map[v] = rgb;
            else if (v < exact.size() && exact[v] >= 0 &&
                     static_cast<size_t>(exact[v]) < table.size())
                m_device_map[v] = static_cast<uint32_t>(exact[v]);
            else
                m_device_map[v] = from_colour(rgb);
        }
    }
    for (size_t v = 0; v < 256; ++v) {
        m_device_bytes[v] = static_cast<uint8_t>(m_device_map[v]);
        for (size_t c = 0; c < 3; ++c)
            m_device_planes[256 * c + v] = static_cast<uint8_t>(m_device_map[v] >> (8 * c));
    }
    if (surface.format() == PixelFormat::Index8 && bits == 8) {
        m_identity = true;
        for (uint32_t v = 0; v < 256; ++v)
            m_identity = m_identity && m_device_map[v] == v;
    }
    m_values.resize(static_cast<size_t>(std::max(surface.width(), 1)));
}

uint32_t DibExtractor::from_colour(uint32_t rgb) {
    if (m_bits == 1)
        return rgb_is_light(rgb_from_888(rgb)) ? 1 : 0;
    return m_nearest.match(rgb);
}

void DibExtractor::values(int y, int count, uint32_t* out) {
    int n = std::min(count, m_surface.width());
    if (n < count)
        std::fill(out + std::max(n, 0), out + count, 0u);
    if (n <= 0)
        return;
    read_surface_row(m_surface, y, 0, n, out);
    switch (m_surface.format()) {
    case PixelFormat::Mono1:
    case PixelFormat::Planar4:
    case PixelFormat::Index8:
        for (int i = 0; i < n; ++i)
            out[i] = m_device_map[out[i] & 0xFF];
        return;
    case PixelFormat::Rgb16:
        for (int i = 0; i < n; ++i)
            out[i] = m_bits > 8 ? rgb555_to_888(out[i]) : from_colour(rgb555_to_888(out[i]));
        return;
    case PixelFormat::Rgb24:
        if (m_bits <= 8) {
            for (int i = 0; i < n; ++i)
                out[i] = from_colour(out[i]);
        }
        return;
    }
}

void DibExtractor::pack_row(int y, int count, uint8_t* row, size_t row_size) {
    if (m_bits == 24 && m_surface.format() == PixelFormat::Rgb24 && count <= m_surface.width()) {
        size_t bytes = 3 * static_cast<size_t>(count);
        std::memcpy(row, m_surface.row(y), bytes);
        std::memset(row + bytes, 0, row_size - bytes);
        return;
    }
    if (m_bits == 8 && m_surface.format() == PixelFormat::Index8 && count <= m_surface.width()) {
        const uint8_t* src = m_surface.row(y);
        if (m_identity) {
            std::memcpy(row, src, static_cast<size_t>(count));
        } else {
            map_bytes(src, count, m_device_bytes.data(), row);
        }
        std::memset(row + count, 0, row_size - static_cast<size_t>(count));
        return;
    }
    if (m_bits == 24 && m_surface.format() == PixelFormat::Index8 && count <= m_surface.width()) {
        const uint8_t* src = m_surface.row(y);
        uint8_t* out = row;
        const uint32_t* map = m_device_map.data();
        int i = 0;
#if defined(__x86_64__)
        if (kHasVbmi)
            i = expand_indices_vbmi(src, count, m_device_planes.data(), out);
        else if (kHasAvx2)
            i = expand_indices_avx2(src, count, map, out);
        out += 3 * static_cast<size_t>(i);
#endif
        // Eight pixels from one 8-byte read make 24 bytes, stored as three words; then four
        // bytes a pixel, the fourth overwritten by the next, and the last pixel stores three.
        for (; i + 8 < count; i += 8, out += 24) {
            uint64_t indices;
            std::memcpy(&indices, src + i, 8);
            auto at = [&](int k) -> uint64_t { return map[(indices >> (8 * k)) & 0xFF]; };
            const uint64_t p0 = at(0), p1 = at(1), p2 = at(2), p3 = at(3), p4 = at(4), p5 = at(5),
                           p6 = at(6), p7 = at(7);
            // Every value stays in a register: an array spilled to the stack and read back
            // waits on its own stores.
            const uint64_t w0 = p0 | p1 << 24 | p2 << 48;
            const uint64_t w1 = p2 >> 16 | p3 << 8 | p4 << 32 | p5 << 56;
            const uint64_t w2 = p5 >> 8 | p6 << 16 | p7 << 40;
            std::memcpy(out, &w0, 8);
            std::memcpy(out + 8, &w1, 8);
            std::memcpy(out + 16, &w2, 8);
        }
        for (; i + 1 < count; ++i, out += 3)
            std::memcpy(out, &map[src[i]], 4);
        if (i < count) {
            uint32_t rgb = m_device_map[src[i]];
            out[0] = static_cast<uint8_t>(rgb);
            out[1] = static_cast<uint8_t>(rgb >> 8);
            out[2] = static_cast<uint8_t>(rgb >> 16);
        }
        std::memset(row + 3 * static_cast<size_t>(count), 0,
                    row_size - 3 * static_cast<size_t>(count));
        return;
    }
    if (m_values.size() < static_cast<size_t>(count))
        m_values.resize(static_cast<size_t>(count));
    values(y, count, m_values.data());
    pack_dib_row(m_values.data(), m_bits, count, row, row_size);
}

void DibExtractor::index_row(int y, int count, uint8_t* out) {
    if (m_identity && count <= m_surface.width()) {
        std::memcpy(out, m_surface.row(y), static_cast<size_t>(count));
        return;
    }
    if (m_surface.format() == PixelFormat::Index8 && m_bits <= 8 && count <= m_surface.width()) {
        map_bytes(m_surface.row(y), count, m_device_bytes.data(), out);
        return;
    }
    if (m_values.size() < static_cast<size_t>(count))
        m_values.resize(static_cast<size_t>(count));
    values(y, count, m_values.data());
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>(m_values[i]);
}

} // namespace w16::gdi

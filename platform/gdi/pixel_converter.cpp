/*
 * Turns runs of source pixels into destination pixels for a blit. The constructor compares the two
 * formats once and picks a strategy: leave alone, look up in a table, or compute. convert then
 * applies it in place to each run, calling direct for true-colour sources. Tables hold the
 * destination's colours as they were at construction, so later changes to the context are not
 * seen.
 */
#include "gdi/pixel_converter.h"

#include <algorithm>

#include "gdi/device_context.h"

namespace w16::gdi {

namespace {

bool same_colors(std::span<const Rgb> a, std::span<const Rgb> b) {
    return a.size() == b.size() &&
           (a.data() == b.data() || std::equal(a.begin(), a.end(), b.begin()));
}

} // namespace

PixelConverter::PixelConverter(const BlitSource& src, const DeviceContext& dst)
    : m_dst_format(dst.format()) {
    PixelFormat sf = src.surface->format();
    PixelFormat df = m_dst_format;
    m_src_format = sf;
    // Equal indexed formats can be copied only when their colour tables agree too, as the same
    // index could otherwise mean another colour.
    if (sf == df && (sf == PixelFormat::Mono1 || sf == PixelFormat::Rgb16 ||
                     sf == PixelFormat::Rgb24 || same_colors(src.colors, dst.colors()))) {
        m_kind = Kind::Identity;
        return;
    }
    if (sf == PixelFormat::Mono1) {
        m_kind = Kind::Table;
        // Pixel 0 takes the text colour and pixel 1 the background colour.
        m_table = {dst.map_color(dst.state().text_color), dst.map_color(dst.state().bk_color)};
        return;
    }
    // Tested before the indexed sources, which would otherwise get a colour table instead of the
    // background comparison.
    if (df == PixelFormat::Mono1) {
        m_kind = Kind::Direct;
        m_to_mono = true;
        m_background = src.background_pixel;
        return;
    }
    m_dst_colors = dst.colors();
    if (sf == PixelFormat::Planar4 || sf == PixelFormat::Index8) {
        m_kind = Kind::Table;
        size_t n = sf == PixelFormat::Planar4 ? 16 : 256;
        m_table.resize(n);
        for (size_t i = 0; i < n; ++i)
            m_table[i] = rgb_to_pixel(df, m_dst_colors,
                                      pixel_to_rgb(sf, src.colors, static_cast<uint32_t>(i)));
        return;
    }
    m_kind = Kind::Direct;
}

void PixelConverter::convert(uint32_t* v, int n) {
    switch (m_kind) {
    case Kind::Identity:
        return;
    case Kind::Table:
        // An index beyond the table uses entry 0 rather than reading past the end.
        for (int i = 0; i < n; ++i)
            v[i] = m_table[v[i] < m_table.size() ? v[i] : 0];
        return;
    case Kind::Direct:
        if (m_to_mono) {
            for (int i = 0; i < n; ++i)
                v[i] = v[i] == m_background ? 1 : 0;
            return;
        }
        for (int i = 0; i < n; ++i)
            v[i] = direct(v[i]);
        return;
    }
}

uint32_t PixelConverter::direct(uint32_t v) {
    Rgb rgb = m_src_format == PixelFormat::Rgb16 ? rgb_from_555(v) : rgb_from_888(v);
    switch (m_dst_format) {
    case PixelFormat::Rgb16:
        return rgb_to_555(rgb);
    case PixelFormat::Rgb24:
        return rgb_to_888(rgb);
    default:
        break;
    }
    // Nearest index searches are cached per 5-5-5 cell, checked against the full colour.
    if (m_cache.empty())
        m_cache.assign(32768, Cached{});
    // Different colours can share a cell, so a hit needs the exact source value; a miss replaces
    // the cell's entry.
    Cached& c = m_cache[rgb_to_555(rgb)];
    if (c.valid && c.color == v)
        return c.pixel;
    c = {true, v, rgb_to_pixel(m_dst_format, m_dst_colors, rgb)};
    return c.pixel;
}

} // namespace w16::gdi

// Turns the pixel values of a blit's source into the destination's, by the API's rules:
// monochrome to colour takes the destination's text colour for 0 and its background colour for
// 1; colour to monochrome gives 1 for the source's background colour and 0 for the rest; colour
// to colour goes through RGB to the nearest destination value. A source of the destination's
// format and colours is taken as it is.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "gdi/color.h"
#include "gdi/raster.h"
#include "gdi/surface.h"

namespace w16::gdi {

class DeviceContext;

class PixelConverter {
public:
    enum class Kind { Identity, Table, Direct };

    PixelConverter(const BlitSource& src, const DeviceContext& dst);

    Kind kind() const { return m_kind; }
    // The values of a table conversion, indexed by the source value.
    const uint32_t* table() const { return m_table.data(); }

    // Converts n source values in place.
    void convert(uint32_t* v, int n);

private:
    uint32_t direct(uint32_t v);

    struct Cached {
        bool valid = false;
        uint32_t color = 0;
        uint32_t pixel = 0;
    };

    Kind m_kind = Kind::Identity;
    PixelFormat m_src_format = PixelFormat::Mono1;
    PixelFormat m_dst_format;
    std::vector<uint32_t> m_table;
    std::span<const Rgb> m_dst_colors;
    bool m_to_mono = false;
    uint32_t m_background = 0;
    std::vector<Cached> m_cache;
};

} // namespace w16::gdi

// Surface pixels into DIB rows: the work under GetDIBits. The extractor turns device values into
// the DIB's values once per distinct value: through a 256-entry table for indexed surfaces, or a
// cached nearest-colour search over the DIB's colour table for 16- and 24-bit surfaces. A 1-bit
// DIB takes black and white by intensity, as every monochrome conversion does.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "gdi/color.h"
#include "gdi/dib_nearest_colour.h"
#include "gdi/surface.h"

namespace w16::gdi {

class DibExtractor {
public:
    // `device_colors`: what the surface's values mean (indexed formats). `table`: the DIB's
    // colour table as 0xRRGGBB (bits <= 8). `exact`: for indexed surfaces, a device value to
    // table index map that takes precedence where it names an entry (-1: none).
    DibExtractor(const Surface& surface, std::span<const Rgb> device_colors, int bits,
                 std::span<const uint32_t> table, std::span<const int> exact = {});

    // The DIB values (indices, or 0xRRGGBB at 24 bits) of surface row `y`, columns [0, count).
    void values(int y, int count, uint32_t* out);
    // One DIB row packed into `row_size` bytes.
    void pack_row(int y, int count, uint8_t* row, size_t row_size);
    // One row as one index per byte (RLE encoding).
    void index_row(int y, int count, uint8_t* out);

private:
    uint32_t from_colour(uint32_t rgb);

    const Surface& m_surface;
    int m_bits;
    std::array<uint32_t, 256> m_device_map{};
    std::array<uint8_t, 256> m_device_bytes{}; // the map's low bytes, for index rows
    // The map's three colour bytes as three tables of 256, blue first: 24-bit rows look each
    // byte up apart.
    std::array<uint8_t, 3 * 256> m_device_planes{};
    // Index8 surfaces whose values are the DIB's indices unchanged (8 bits only).
    bool m_identity = false;
    NearestColour m_nearest;
    std::vector<uint32_t> m_values;
};

} // namespace w16::gdi

/*
 * Converts between device pixel values and RGB triples, and holds the fixed colour tables. Indexed
 * formats go through the caller's table, by lookup in one direction and by nearest_index in the
 * other, while the 16- and 24-bit formats pack the colour itself. surface_row_to_rgb applies the
 * lookup to a whole row.
 */
#include "gdi/color.h"

#include <limits>

namespace w16::gdi {

const std::array<Rgb, 16> kVgaColors = {{
    {0, 0, 0},
    {128, 0, 0},
    {0, 128, 0},
    {128, 128, 0},
    {0, 0, 128},
    {128, 0, 128},
    {0, 128, 128},
    {192, 192, 192},
    {128, 128, 128},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {0, 0, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};

// The order is fixed by static_color_system_index: entry 9 sits at system index 9, but entry 10,
// {255, 251, 240}, at 246.
const std::array<Rgb, 20> kStaticColors = {{
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
}};

const std::array<Rgb, 2> kMonoColors = {{{0, 0, 0}, {255, 255, 255}}};

int nearest_index(std::span<const Rgb> table, Rgb color) {
    int best = -1;
    int best_distance = std::numeric_limits<int>::max();
    for (size_t i = 0; i < table.size(); ++i) {
        int d = color_distance(table[i], color);
        // The strict comparison keeps the first of equal entries. The largest distance, 3 * 255 *
        // 255 = 195075, fits an int, so any entry beats the starting value.
        if (d < best_distance) {
            best_distance = d;
            best = static_cast<int>(i);
            if (d == 0)
                break;
        }
    }
    return best;
}

Rgb pixel_to_rgb(PixelFormat format, std::span<const Rgb> table, uint32_t pixel) {
    switch (format) {
    case PixelFormat::Mono1:
        // A table of fewer than two colours cannot serve both pixel values, so black and white
        // stand in.
        if (table.size() >= 2)
            return table[pixel & 1];
        return kMonoColors[pixel & 1];
    case PixelFormat::Planar4:
    case PixelFormat::Index8:
        return pixel < table.size() ? table[pixel] : Rgb{};
    case PixelFormat::Rgb16:
        return rgb_from_555(pixel);
    case PixelFormat::Rgb24:
        return rgb_from_888(pixel);
    }
    return {};
}

uint32_t rgb_to_pixel(PixelFormat format, std::span<const Rgb> table, Rgb color) {
    switch (format) {
    case PixelFormat::Mono1:
        // The table plays no part here: pure green weighs 255 * 59 = 15045, reaches 12800 and
        // gives 1, while pure red weighs 7650 and gives 0.
        return rgb_is_light(color) ? 1 : 0;
    case PixelFormat::Planar4:
    case PixelFormat::Index8: {
        int i = nearest_index(table, color);
        // An empty table has no nearest entry, so -1 becomes pixel value 0.
        return i < 0 ? 0 : static_cast<uint32_t>(i);
    }
    case PixelFormat::Rgb16:
        return rgb_to_555(color);
    case PixelFormat::Rgb24:
        return rgb_to_888(color);
    }
    return 0;
}

// `out` needs room for three bytes a pixel, 1920 for a row of 640; nothing is padded.
void surface_row_to_rgb(const Surface& surface, int y, std::span<const Rgb> table, uint8_t* out) {
    const PixelFormat format = surface.format();
    const uint8_t* row = surface.row(y);
    for (int x = 0; x < surface.width(); ++x, out += 3) {
        Rgb c = pixel_to_rgb(format, table, read_pixel(format, row, x));
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
    }
}

} // namespace w16::gdi

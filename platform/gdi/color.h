// Colours: COLORREF values of the API, RGB triples, and the device colour tables (the VGA
// colours, the static colours of the system palette, black and white). Pixel values are device
// values: an index for the indexed formats, a packed colour for Rgb16 and Rgb24.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "gdi/surface.h"

namespace w16::gdi {

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

// A COLORREF is 0x00BBGGRR for an RGB colour, 0x01000iii for PALETTEINDEX(iii) and 0x02BBGGRR
// for PALETTERGB.
enum class ColorRefKind { Rgb, PaletteIndex, PaletteRgb };
inline ColorRefKind colorref_kind(uint32_t color) {
    switch (color >> 24) {
    case 1:
        return ColorRefKind::PaletteIndex;
    case 2:
        return ColorRefKind::PaletteRgb;
    default:
        return ColorRefKind::Rgb;
    }
}
inline Rgb colorref_rgb(uint32_t color) {
    return {static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8),
            static_cast<uint8_t>(color >> 16)};
}
inline uint32_t rgb_colorref(Rgb c) {
    return static_cast<uint32_t>(c.r) | (static_cast<uint32_t>(c.g) << 8) |
           (static_cast<uint32_t>(c.b) << 16);
}

// The 16 colours of the VGA driver, in its index order (the pixel value is the index).
extern const std::array<Rgb, 16> kVgaColors;
// The 20 static colours of the 256-colour system palette: the first ten live at indices 0-9,
// the last ten at 246-255.
extern const std::array<Rgb, 20> kStaticColors;
inline int static_color_system_index(int i) {
    return i < 10 ? i : 236 + i;
}
// Black and white, the colours of a monochrome bitmap's 0 and 1.
extern const std::array<Rgb, 2> kMonoColors;

// Squared distance in RGB, the measure of every nearest-colour choice.
inline int color_distance(Rgb a, Rgb b) {
    int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}
// The index of the nearest colour of `table` (the first of equals); -1 for an empty table.
int nearest_index(std::span<const Rgb> table, Rgb color);

// Monochrome drawing: white when the intensity is at least half.
inline bool rgb_is_light(Rgb c) {
    return (c.r * 30 + c.g * 59 + c.b * 11) >= 12800;
}

inline uint32_t rgb_to_888(Rgb c) {
    return (static_cast<uint32_t>(c.r) << 16) | (static_cast<uint32_t>(c.g) << 8) | c.b;
}
inline Rgb rgb_from_888(uint32_t v) {
    return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}
inline uint32_t rgb_to_555(Rgb c) {
    return rgb888_to_555(rgb_to_888(c));
}
inline Rgb rgb_from_555(uint32_t v) {
    return rgb_from_888(rgb555_to_888(v));
}

// The colour a pixel value shows in `format`; `table` gives the colours of an indexed format
// (Mono1, Planar4, Index8); a value beyond the table shows black.
Rgb pixel_to_rgb(PixelFormat format, std::span<const Rgb> table, uint32_t pixel);
// The pixel value nearest to `color` in `format`: the nearest entry of `table` for Planar4 and
// Index8, the intensity rule for Mono1, the packed colour for Rgb16 and Rgb24.
uint32_t rgb_to_pixel(PixelFormat format, std::span<const Rgb> table, Rgb color);
// Row `y` of `surface` as the red, green and blue bytes a person sees, three a pixel, the
// indexed formats through `table`: what the desktop window shows and the screenshots hold.
void surface_row_to_rgb(const Surface& surface, int y, std::span<const Rgb> table, uint8_t* out);

} // namespace w16::gdi

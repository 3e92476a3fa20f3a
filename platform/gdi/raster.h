// The raster operations: BitBlt, PatBlt and StretchBlt with all 256 ternary codes, as one
// table-driven engine. A code's function byte (bits 16-23 of the API's DWORD) is the boolean
// function of pattern, source and destination bits: bit (P << 2 | S << 1 | D) of it is the
// result for those inputs. Pixel values are combined bit by bit, as the hardware did: indices
// on indexed surfaces, packed colours on Rgb16 and Rgb24.
//
// Sources in another format are first converted to the destination's pixel values:
// monochrome to colour takes the destination's text colour for 0 bits and its background colour
// for 1 bits; colour to monochrome gives 1 for pixels equal to the source's background colour
// and 0 for the others; colour to colour goes through RGB to the nearest destination value.
//
// Negative extents: the rectangle is normalised, so a width w < 0 at x covers the columns
// x + w .. x - 1 (PatBlt(dc, left, bottom, 1, top - bottom, ...) covers the rows top .. bottom -
// 1); likewise for heights. A strip drawn back from a rectangle's far corner thus covers the
// same pixels as one drawn forward from its near corner, and the four one-pixel strips of a
// tracking frame (two of them from the far corners) lie exactly on the rectangle's edge pixels.
// StretchBlt mirrors when the source and destination extents differ in sign.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "gdi/color.h"
#include "gdi/geometry.h"
#include "gdi/surface.h"

namespace w16::gdi {

class BrushObject;
class DeviceContext;

inline uint8_t rop3_function(uint32_t rop) {
    return static_cast<uint8_t>(rop >> 16);
}
inline bool rop3_uses_source(uint8_t f) {
    return ((f >> 2) & 0x33) != (f & 0x33);
}
inline bool rop3_uses_pattern(uint8_t f) {
    return (f >> 4) != (f & 0x0F);
}

// A position and a signed extent, as the blit calls take them.
struct BlitRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
// The pixels a signed extent covers, as the API defines it (see above).
Rect covered_rect(const BlitRect& r);
// The stretching calls (StretchBlt, StretchDIBits) read a negative extent from its corner pixel
// on instead: a width w < 0 at x covers the columns x + w + 1 .. x, so a source of (1, 1, -2, -2)
// is the whole 2x2 block at the origin, mirrored where the signs differ. This returns the rectangle
// whose covered_rect is those pixels.
BlitRect stretch_extent(BlitRect r);

// An image to copy from, with what its pixel values mean.
struct BlitSource {
    const Surface* surface = nullptr;
    std::span<const Rgb> colors;   // indexed formats; empty for Rgb16 and Rgb24
    uint32_t background_pixel = 0; // the source's background colour as its own pixel value
};

// The stretch modes (SetStretchBltMode).
enum class StretchMode : int16_t { BlackOnWhite = 1, WhiteOnBlack = 2, ColorOnColor = 3 };

// A brush made ready for one destination: 8x8 pixel values of the destination's format. The
// cell pixel for surface pixel (x, y) is [(y - origin.y) & 7][(x - origin.x) & 7].
struct RealizedBrush {
    bool null = true;
    Point origin{0, 0};
    std::array<uint32_t, 64> pixels{};
    // For hatched brushes: which cell pixels are hatch lines (the rest are the background).
    bool hatched = false;
    std::array<bool, 64> line{};

    uint32_t at(int x, int y) const { return pixels[cell(x, y)]; }
    size_t cell(int x, int y) const {
        return static_cast<size_t>(((y - origin.y) & 7) * 8 + ((x - origin.x) & 7));
    }
};
// The DC's selected brush (or `brush`) realised for the DC's surface, with the DC's text and
// background colours for monochrome patterns and the background colour for hatch gaps.
RealizedBrush realize_brush(const DeviceContext& dc, const BrushObject* brush);

// The API calls, in the DC's logical coordinates. They return false for a source or
// destination they cannot use; a blit that is clipped away entirely succeeds.
bool pat_blt(DeviceContext& dst, const BlitRect& logical, uint32_t rop);
bool bit_blt(DeviceContext& dst, const BlitRect& logical, DeviceContext* src, Point src_logical,
             uint32_t rop);
bool stretch_blt(DeviceContext& dst, const BlitRect& logical, DeviceContext* src,
                 const BlitRect& src_logical, uint32_t rop);

// How a shrink in a combining stretch mode (BLACKONWHITE, WHITEONBLACK) folds source pixels.
enum class ShrinkFold : uint8_t {
    // StretchBlt: each source pixel into the destination pixel its far edge reaches; the
    // extent's last source pixel is never folded in.
    StepToFarEdge,
    // StretchDIBits: every source pixel a destination pixel stands for.
    WholeRun,
};

// What a blit of an image may ask beyond the plain copy.
struct BlitOptions {
    ShrinkFold fold = ShrinkFold::StepToFarEdge;
    // A Mono1 image of the source's size: destination pixels that only uncovered (0) source
    // pixels stand for keep their value whatever the operation. Null: the source covers all.
    const Surface* coverage = nullptr;
    // An Rgb24 source onto a Mono1 destination through the ordered dither, device pixel (0, 0)
    // at this surface point, instead of the colour-to-monochrome rule.
    std::optional<Point> dither_origin;
};

// The engine under them, for the DIB functions too: `dst_rect` in surface pixels of the DC
// (clipped to dc.clip()), `src_rect` in pixels of the source image (clipped to it), both with
// signed extents. Equal sizes copy pixel for pixel; others stretch with the DC's stretch mode.
bool blit_image(DeviceContext& dst, const BlitRect& dst_rect, const BlitSource& src,
                const BlitRect& src_rect, uint32_t rop, const BlitOptions& options = {});

} // namespace w16::gdi

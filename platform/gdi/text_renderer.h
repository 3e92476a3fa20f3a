// Text on a device context: a string is laid out in device pixels (advances of the realised
// font, the character extra, the justification of break characters, or the caller's spacing),
// placed by the text alignment, and drawn in the text colour; an opaque background fills the
// character cells, so the box GetTextExtent measures at a point is exactly the box ExtTextOut
// fills there.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "gdi/font_engine.h"
#include "gdi/geometry.h"

namespace w16::gdi {

class DeviceContext;

// TA_ and ETO_ values.
inline constexpr uint16_t kTaUpdateCp = 1, kTaRight = 2, kTaCenter = 6, kTaBottom = 8,
                          kTaBaseline = 24;
inline constexpr uint16_t kEtoOpaque = 2, kEtoClipped = 4;

struct TextLayout {
    std::vector<int> advances; // device pixels per character
    int width = 0;             // device pixels: the advances and the font's overhang
};

// `dx`, when given, holds one logical advance per character.
TextLayout layout_text(const DeviceContext& dc, FontInstance& font, std::string_view text,
                       const int16_t* dx);

// The extent of `text` in logical units, as GetTextExtent gives it; nothing without a font.
std::optional<Point> text_extent(DeviceContext& dc, std::string_view text);

// TextOut and ExtTextOut. `rect` is in logical units; `options` holds ETO_OPAQUE and
// ETO_CLIPPED. False when no font can be realised.
bool draw_text(DeviceContext& dc, Point logical, uint16_t options, const Rect* rect,
               std::string_view text, const int16_t* dx);

} // namespace w16::gdi

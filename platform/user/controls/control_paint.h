// The drawing that menus, dialogs and controls share, on top of the GDI API: filled and framed
// rectangles in a colour, the 3-D edges of buttons, text measured and drawn with its mnemonic
// underlined, and the metrics of the font selected into a DC.
#pragma once

#include <string>
#include <string_view>

#include "w16/api_gdi.h"
#include "w16/api_user.h"

namespace w16::user {

struct FontMetrics {
    short height = 16;          // tmHeight
    short external_leading = 0; // tmExternalLeading
    short average_width = 8;    // tmAveCharWidth
};

FontMetrics font_metrics(HDC dc);
// The width of the text in the DC's font.
short text_width(HDC dc, std::string_view text);

void fill_rect(HDC dc, const RECT& rect, COLORREF color);
void fill_rect_sys(HDC dc, const RECT& rect, short sys_color);
void frame_rect(HDC dc, const RECT& rect, COLORREF color);
// A raised (or, pressed, sunken) edge of `width` pixels in the button colours.
void draw_3d_edge(HDC dc, const RECT& rect, bool pressed, int width);
// The dotted rectangle of the focus.
void draw_focus_rect(HDC dc, const RECT& rect);

// Asks the control's parent for its colours (WM_CTLCOLOR with the CTLCOLOR_ type): the parent
// sets the DC's text and background colours and answers the brush for the background, which is
// painted over `rect`. Without a parent the window colours are used.
void paint_control_background(HWND control, HDC dc, const RECT& rect, short type);

// Draws text with DrawText's rules (DT_ flags), in `color`, transparently.
void draw_text(HDC dc, std::string_view text, RECT rect, UINT format, COLORREF color);

// The text with '&' markers removed ("&&" stays one '&').
std::string strip_mnemonic(std::string_view text);
// The mnemonic of a text in upper case, or 0.
char mnemonic_of(std::string_view text);

} // namespace w16::user

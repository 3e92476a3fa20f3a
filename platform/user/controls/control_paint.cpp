/*
 * Draws through plain GDI calls on a DC that the caller owns. Solid areas, frames and 3-D edges
 * all come down to fill_rect, which makes a brush, paints with PatBlt and deletes the brush again.
 * Rectangles leave out their right and bottom edges, as GDI's do. Objects selected here, and the
 * colour and mode changed to draw text, are put back before returning; the two mnemonic functions
 * work on strings alone.
 */
#include "user/controls/control_paint.h"

#include <cctype>

#include "w16/api_text.h"

namespace w16::user {

// If GetTextMetrics fails, the defaults of FontMetrics stand, so callers still get a usable
// height.
FontMetrics font_metrics(HDC dc) {
    TEXTMETRIC tm{};
    FontMetrics out;
    if (GetTextMetrics(dc, &tm)) {
        out.height = tm.tmHeight;
        out.external_leading = tm.tmExternalLeading;
        out.average_width = tm.tmAveCharWidth;
    }
    return out;
}

short text_width(HDC dc, std::string_view text) {
    if (text.empty())
        return 0;
    DWORD extent = GetTextExtent(dc, text.data(), static_cast<short>(text.size()));
    // GetTextExtent packs the width into the low word and the height into the high word.
    return static_cast<short>(LOWORD(extent));
}

void fill_rect(HDC dc, const RECT& rect, COLORREF color) {
    // An empty or inverted rectangle paints nothing; PatBlt would take a negative width or height
    // as a direction.
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    HBRUSH brush = CreateSolidBrush(color);
    HGDIOBJ old = SelectObject(dc, brush);
    PatBlt(dc, rect.left, rect.top, static_cast<short>(rect.right - rect.left),
           static_cast<short>(rect.bottom - rect.top), PATCOPY);
    // The brush has to leave the DC before it is deleted, since GDI objects must not be deleted
    // while selected.
    SelectObject(dc, old);
    DeleteObject(brush);
}

void fill_rect_sys(HDC dc, const RECT& rect, short sys_color) {
    fill_rect(dc, rect, GetSysColor(sys_color));
}

// Four strips one pixel thick, lying inside the rectangle; the corners are painted twice in the
// same colour.
void frame_rect(HDC dc, const RECT& r, COLORREF color) {
    fill_rect(dc, {r.left, r.top, r.right, static_cast<short>(r.top + 1)}, color);
    fill_rect(dc, {r.left, static_cast<short>(r.bottom - 1), r.right, r.bottom}, color);
    fill_rect(dc, {r.left, r.top, static_cast<short>(r.left + 1), r.bottom}, color);
    fill_rect(dc, {static_cast<short>(r.right - 1), r.top, r.right, r.bottom}, color);
}

// Draws nested rings from the outside in. For {0,0,10,10} the first ring is light on row 0 from x
// 0 to 8 and dark down column 9 and along row 9, so the top right and bottom left corners are
// dark.
void draw_3d_edge(HDC dc, const RECT& r, bool pressed, int width) {
    COLORREF light = GetSysColor(pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
    COLORREF dark = GetSysColor(pressed ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
    for (int i = 0; i < width; ++i) {
        short l = static_cast<short>(r.left + i), t = static_cast<short>(r.top + i);
        short rr = static_cast<short>(r.right - i), b = static_cast<short>(r.bottom - i);
        fill_rect(dc, {l, t, static_cast<short>(rr - 1), static_cast<short>(t + 1)}, light);
        fill_rect(dc, {l, t, static_cast<short>(l + 1), static_cast<short>(b - 1)}, light);
        fill_rect(dc, {l, static_cast<short>(b - 1), rr, b}, dark);
        fill_rect(dc, {static_cast<short>(rr - 1), t, rr, b}, dark);
    }
}

void draw_focus_rect(HDC dc, const RECT& r) {
    // Every other pixel, inverted, so drawing it twice takes it away again.
    for (short x = r.left; x < r.right; x += 2) {
        PatBlt(dc, x, r.top, 1, 1, DSTINVERT);
        PatBlt(dc, x, static_cast<short>(r.bottom - 1), 1, 1, DSTINVERT);
    }
    // Starts two below the top and stops before the bottom row, because a corner pixel inverted by
    // both a row and a column would cancel out.
    for (short y = static_cast<short>(r.top + 2); y < r.bottom - 1; y += 2) {
        PatBlt(dc, r.left, y, 1, 1, DSTINVERT);
        PatBlt(dc, static_cast<short>(r.right - 1), y, 1, 1, DSTINVERT);
    }
}

void paint_control_background(HWND control, HDC dc, const RECT& rect, short type) {
    HWND parent = GetParent(control);
    HBRUSH brush =
        parent
            ? static_cast<HBRUSH>(SendMessage(parent, WM_CTLCOLOR, dc, MAKELPARAM(control, type)))
            : 0;
    if (!brush) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        fill_rect_sys(dc, rect, COLOR_WINDOW);
        return;
    }
    // Tested after the message is sent, so that the parent has set the DC's text colours even when
    // there is nothing to fill.
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    HGDIOBJ old = SelectObject(dc, brush);
    PatBlt(dc, rect.left, rect.top, static_cast<short>(rect.right - rect.left),
           static_cast<short>(rect.bottom - rect.top), PATCOPY);
    // The brush came from the parent and is not deleted here.
    SelectObject(dc, old);
}

void draw_text(HDC dc, std::string_view text, RECT rect, UINT format, COLORREF color) {
    COLORREF old_color = SetTextColor(dc, color);
    short old_mode = SetBkMode(dc, TRANSPARENT);
    std::string copy(text);
    DrawText(dc, copy.c_str(), static_cast<short>(copy.size()), &rect, format);
    SetBkMode(dc, old_mode);
    SetTextColor(dc, old_color);
}

// "Save && E&xit" gives "Save & Exit". A lone '&' at the end is dropped.
std::string strip_mnemonic(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&')
                out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out;
}

char mnemonic_of(std::string_view text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            // Steps over the second '&' as well; otherwise "&&x" would report X as its mnemonic.
            ++i;
            continue;
        }
        return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

} // namespace w16::user

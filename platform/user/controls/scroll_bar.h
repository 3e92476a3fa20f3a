// Scroll bars: the "SCROLLBAR" control and the bars of a window with WS_HSCROLL or WS_VSCROLL.
// Each keeps a range and a position; the control draws itself and sends WM_HSCROLL or
// WM_VSCROLL to its parent as its arrows, its shaft and its thumb are clicked and dragged
// (Win16 packing: wParam the code, lParam MAKELONG(position, control)).
#pragma once

#include "user/geometry.h"
#include "w16/api_dialogs.h"

namespace w16::user {

struct ScrollState {
    short minimum = 0;
    short maximum = 100;
    short position = 0;
};

// The state of a window's bar (SB_HORZ, SB_VERT) or of a control (SB_CTL); null for a window
// that has no such bar.
ScrollState* scroll_state(HWND window, int bar);

// Draws a bar (arrows, shaft, thumb) over `bar` in the DC's coordinates. The window manager's
// frame painting draws a window's WS_VSCROLL and WS_HSCROLL bars with it.
void paint_scroll_bar(HDC dc, const Rect& bar, bool vertical, const ScrollState& state);
// What a press at `p` on a bar means: SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, or
// SB_THUMBTRACK on the thumb.
WORD scroll_code_at(const Rect& bar, bool vertical, const ScrollState& state, Point p);
// A press on a window's bar (`rect` and `screen` in screen coordinates): the window gets
// WM_VSCROLL or WM_HSCROLL with the code, then SB_ENDSCROLL.
void click_window_scroll_bar(HWND window, int bar, const Rect& rect, Point screen);

} // namespace w16::user

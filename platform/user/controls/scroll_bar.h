// Scroll bars: the "SCROLLBAR" control and the bars of a window with WS_HSCROLL or WS_VSCROLL.
// Each keeps a range and a position; the control draws itself and sends WM_HSCROLL or
// WM_VSCROLL to its parent as its arrows, its shaft and its thumb are clicked and dragged
// (Win16 packing: wParam the code, lParam MAKELONG(position, control)).
#pragma once

#include "w16/api_dialogs.h"

namespace w16::user {

struct ScrollState {
    short minimum = 0;
    short maximum = 100;
    short position = 0;
    bool shown = true;
};

// The state of a window's bar (SB_HORZ, SB_VERT) or of a control (SB_CTL); null for a window
// that has no such bar.
ScrollState* scroll_state(HWND window, int bar);

} // namespace w16::user

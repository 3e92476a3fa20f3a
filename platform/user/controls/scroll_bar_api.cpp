// SetScrollPos, SetScrollRange, GetScrollPos, GetScrollRange and ShowScrollBar.
#include <algorithm>

#include "user/controls/scroll_bar.h"

using namespace w16::user;

// Returns the position before the change. A window without the bar also gives 0, so 0 does not
// tell the two apart.
W16_API short SetScrollPos(HWND window, short bar, short position, BOOL redraw) {
    ScrollState* s = scroll_state(window, bar);
    if (!s)
        return 0;
    short previous = s->position;
    // std::clamp needs its upper bound to be no less than its lower one; with a reversed range
    // such as 10 to 5 the position becomes 10.
    s->position = std::clamp(position, s->minimum, std::max(s->minimum, s->maximum));
    // A control shows its bar in its client area, so invalidating is enough. A window's bar lies
    // in the frame, which is redrawn through SWP_FRAMECHANGED while the other flags keep place,
    // size and order.
    if (redraw) {
        if (bar == SB_CTL)
            InvalidateRect(window, nullptr, TRUE);
        else
            SetWindowPos(window, 0, 0, 0, 0, 0,
                         SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER |
                             SWP_NOACTIVATE);
    }
    return previous;
}

W16_API short GetScrollPos(HWND window, short bar) {
    ScrollState* s = scroll_state(window, bar);
    return s ? s->position : 0;
}

W16_API void SetScrollRange(HWND window, short bar, short minimum, short maximum, BOOL redraw) {
    ScrollState* s = scroll_state(window, bar);
    if (!s)
        return;
    s->minimum = minimum;
    s->maximum = maximum;
    // The old position is pulled into the new range: 80 becomes 50 when the range is set to 0 to
    // 50.
    s->position = std::clamp(s->position, minimum, std::max(minimum, maximum));
    if (redraw && bar == SB_CTL)
        InvalidateRect(window, nullptr, TRUE);
}

W16_API void GetScrollRange(HWND window, short bar, short* minimum, short* maximum) {
    ScrollState* s = scroll_state(window, bar);
    // Either pointer may be null when the caller wants one bound; a missing bar reads as 0 to 0.
    if (minimum)
        *minimum = s ? s->minimum : 0;
    if (maximum)
        *maximum = s ? s->maximum : 0;
}

W16_API void ShowScrollBar(HWND window, UINT bar, BOOL show) {
    if (bar == SB_BOTH) {
        ShowScrollBar(window, SB_HORZ, show);
        ShowScrollBar(window, SB_VERT, show);
        return;
    }
    if (bar == SB_CTL) {
        ShowWindow(window, show ? SW_SHOW : SW_HIDE);
        return;
    }
    if (bar != SB_HORZ && bar != SB_VERT)
        return;
    // A window's bar is its style: hiding it gives its room to the client area, and its range
    // and position wait for it to come back.
    DWORD flag = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
    DWORD style = static_cast<DWORD>(GetWindowLong(window, GWL_STYLE));
    DWORD wanted = show ? (style | flag) : (style & ~flag);
    // A bar already in the wanted state costs no frame change.
    if (wanted == style)
        return;
    // The style has to change first, because SWP_FRAMECHANGED makes the window work out its client
    // area anew from it.
    SetWindowLong(window, GWL_STYLE, static_cast<LONG>(wanted));
    SetWindowPos(window, 0, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

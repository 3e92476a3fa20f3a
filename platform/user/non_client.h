// The non-client area as DefWindowProc draws and hit-tests it: the frame (border, sizing frame
// or dialog frame), the caption with its system-menu box and its minimize and maximize buttons,
// the menu bar (drawn by the menu code) and the scroll-bar strips. Also the icon titles that the
// platform paints on the desktop under minimized windows.
#pragma once

#include <string>

#include "user/window.h"

namespace w16::user {

struct FrameLayout {
    int frame = 0;        // thickness of the outer frame on every side
    bool thick = false;   // a sizing frame
    Rect caption;         // screen; empty when none
    Rect system_box;      // screen; empty when none
    Rect minimize_button; // screen; empty when none
    Rect maximize_button; // screen; empty when none
    Rect menu_bar;        // screen; empty when none
    Rect vscroll;         // screen; empty when none
    Rect hscroll;         // screen; empty when none
};

FrameLayout frame_layout(const Window& window);
// WM_NCHITTEST's default answer for a screen point.
int hit_test(const Window& window, Point screen);
// WM_NCPAINT's default: paints the frame of `window` in its active or inactive colours.
void paint_frame(Window& window, bool active);
void paint_icon_title(Session& session, HDC hdc, const Window& window, const Rect& title,
                      bool active);
// One line of text (or the DrawText flags' layout) in a DC; the platform's own captions and
// titles go through here.
void paint_text(HDC hdc, const Rect& rect, const std::string& text, COLORREF color, UINT format);

} // namespace w16::user

/*
 * Gives a menu level a window that keeps no menu state itself: painting finds the active tracker
 * through the session, then the level that owns the window, and draws from that level's layout and
 * selection.
 */
#include "user/menu_window.h"

#include "kernel/session.h"
#include "user/controls/control_classes.h"
#include "user/menu_state.h"
#include "user/menu_tracker.h"

namespace w16::user {

LRESULT menu_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    // Claims the background is erased, so a repaint does not flash.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint run even when no level matches; without them the window would
        // stay invalid and WM_PAINT would keep coming.
        HDC dc = BeginPaint(window, &ps);
        MenuState& state = Session::current()->component<MenuState>();
        if (MenuTracker* tracker = state.active_tracker()) {
            if (const MenuLevel* level = tracker->level_of_window(window)) {
                if (const Menu* menu = tracker->menu_of(*level))
                    draw_popup(dc, *menu, level->layout, level->selected, tracker->owner());
            }
        }
        EndPaint(window, &ps);
        return 0;
    }
    default:
        return DefWindowProc(window, message, wparam, lparam);
    }
}

HWND create_menu_window(const Rect& rect) {
    register_control_classes(*Session::current());
    HWND window = CreateWindowEx(WS_EX_TOPMOST, kMenuClassName, "", WS_POPUP, rect.left, rect.top,
                                 rect.width(), rect.height(), 0, 0, 0, nullptr);
    if (!window)
        return 0;
    // The window was created without WS_VISIBLE, so it first appears here, where SWP_NOACTIVATE
    // leaves the activation where it was.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return window;
}

} // namespace w16::user

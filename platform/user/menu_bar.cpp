/*
 * Paints a window's menu bar, lays it out and finds the item under a screen point. Each entry
 * point looks the window up by handle and bar_of turns it into a menu, so a window that is gone, a
 * child window or a dead menu handle has no bar. Nothing is cached: the layout is measured again
 * for each paint and each hit test.
 */
#include "user/menu_bar.h"

#include "kernel/session.h"
#include "user/menu_state.h"
#include "user/menu_tracker.h"
#include "user/window.h"

namespace w16::user {

namespace {

Menu* bar_of(HWND window) {
    Session* session = Session::current();
    if (!session)
        return nullptr;
    Window* w = find_window(window);
    return w && !w->is_child() ? session->component<MenuState>().find(w->menu()) : nullptr;
}

// Gives a selection only while the active menu loop belongs to this window and its bottom level is
// the bar, which has window 0; a pop-up tracked for the same window gives -1.
int tracked_selection(HWND window) {
    MenuState& state = Session::current()->component<MenuState>();
    MenuTracker* tracker = state.active_tracker();
    if (!tracker || tracker->owner() != window || tracker->levels().empty() ||
        tracker->levels()[0].window != 0)
        return -1;
    return tracker->levels()[0].selected;
}

void paint(HWND window, HDC dc, const Rect& bar, int selected) {
    Window* w = find_window(window);
    Menu* menu = bar_of(window);
    if (!w || !menu || bar.empty())
        return;
    MenuLayout layout = layout_bar(dc, *menu, static_cast<short>(bar.width()), window);
    // The DC starts at the window's corner, so a bar at screen x 104 in a window at 100 is drawn
    // at x 4.
    draw_bar(dc, *menu, layout, static_cast<short>(bar.left - w->window_rect().left),
             static_cast<short>(bar.top - w->window_rect().top), selected, window);
}

} // namespace

void paint_menu_bar(HWND window, HDC dc, const Rect& bar) {
    paint(window, dc, bar, tracked_selection(window));
}

void paint_menu_bar_now(HWND window, int selected) {
    Window* w = find_window(window);
    if (!w)
        return;
    HDC dc = GetWindowDC(window);
    paint(window, dc, menu_bar_rect(*w), selected);
    ReleaseDC(window, dc);
}

MenuLayout menu_bar_layout(HWND window) {
    Window* w = find_window(window);
    Menu* menu = bar_of(window);
    if (!w || !menu)
        return {};
    HDC dc = GetDC(0);
    MenuLayout layout =
        layout_bar(dc, *menu, static_cast<short>(menu_bar_rect(*w).width()), window);
    ReleaseDC(0, dc);
    return layout;
}

int menu_bar_item_at(HWND window, Point screen) {
    Window* w = find_window(window);
    if (!w)
        return -1;
    Rect bar = menu_bar_rect(*w);
    if (!bar.contains(screen))
        return -1;
    MenuLayout layout = menu_bar_layout(window);
    for (size_t i = 0; i < layout.items.size(); ++i) {
        Rect r = Rect::from_api(layout.items[i]);
        r = {r.left + bar.left, r.top + bar.top, r.right + bar.left, r.bottom + bar.top};
        if (r.contains(screen))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace w16::user

// A window's menu bar inside its non-client area. The window manager's frame painting calls
// paint_menu_bar with the window DC; the menu loop repaints it with its selection.
#pragma once

#include "user/geometry.h"
#include "user/menu_layout.h"
#include "w16/api_user.h"

namespace w16::user {

// Paints the bar of `window` into `dc` (a DC of the whole window, window coordinates) over
// `bar` (screen coordinates, as menu_bar_rect gives it). Does nothing for a window without a bar.
void paint_menu_bar(HWND window, HDC dc, const Rect& bar);
// Repaints the bar at once with `selected` highlighted (-1: none).
void paint_menu_bar_now(HWND window, int selected);
// The bar's layout, relative to the bar's top left corner.
MenuLayout menu_bar_layout(HWND window);
// The bar item under a screen point, or -1.
int menu_bar_item_at(HWND window, Point screen);

} // namespace w16::user

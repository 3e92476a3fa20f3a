// Where a menu's items go and how they look: the pop-up's columns of items (a tab's hint
// right-aligned in its own column, MF_MENUBREAK starting a new column) and the bar's row (that
// wraps onto more rows when the window is narrow). Drawn as Windows 3.1 drew them: the menu
// colour, the selected item inverted in the highlight colours, grayed text, a check mark at the
// left, an arrow at the right of an item that opens a pop-up, '&' underlining the mnemonic.
#pragma once

#include <cstdint>
#include <vector>

#include "w16/api_dialogs.h"

namespace w16::user {

class Menu;

struct MenuLayout {
    short width = 0;
    short height = 0;
    std::vector<RECT> items; // one per item, relative to the menu's top left corner
};

struct MenuMetrics {
    short char_height = 16;
    short char_width = 8;
    short item_height() const { return static_cast<short>(char_height + 3); }
    short separator_height() const { return static_cast<short>(char_height / 2); }
};

MenuMetrics menu_metrics(HDC dc);

// The pop-up's layout, frame included (a 1-pixel border all round).
// `owner` answers WM_MEASUREITEM for owner-drawn items and draws them on WM_DRAWITEM.
MenuLayout layout_popup(HDC dc, const Menu& menu, HWND owner = 0);
// The bar's layout within `width` pixels.
MenuLayout layout_bar(HDC dc, const Menu& menu, short width, HWND owner = 0);

void draw_popup(HDC dc, const Menu& menu, const MenuLayout& layout, int selected, HWND owner = 0);
// Draws the bar at (x, y) of the DC.
void draw_bar(HDC dc, const Menu& menu, const MenuLayout& layout, short x, short y, int selected,
              HWND owner = 0);

} // namespace w16::user

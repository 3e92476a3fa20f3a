/*
 * Measures menus and draws them from the result. The layout functions turn a menu's items into
 * rectangles, one per item in the same order, and the draw functions walk items and rectangles
 * together by index, so a layout has to come from the menu it is drawn with. Pop-ups stack their
 * items in columns, while a bar runs them along rows. Bitmap and owner-drawn items go through
 * picture_size when measured and draw_picture when drawn, and for owner-drawn ones both steps send
 * a message to the owner window.
 */
#include "user/menu_layout.h"

#include <algorithm>
#include <optional>

#include "user/controls/control_paint.h"
#include "user/menu.h"
#include "user/system_metrics.h"

namespace w16::user {

namespace {

// The widest label and widest hint of one pop-up column. A hint width of 0 means that no item has
// a hint, so the column leaves out the gap too.
struct ColumnWidths {
    short label = 0;
    short hint = 0;
};

// Kept free on both sides of a pop-up item: the check mark is centred in the left margin and the
// arrow stands in the right one. A character width of 8 gives 16 pixels.
short check_margin(const MenuMetrics& m) {
    return static_cast<short>(m.char_width * 2);
}

short hint_gap(const MenuMetrics& m) {
    return static_cast<short>(m.char_width * 3);
}

RECT make_rect(int left, int top, int right, int bottom) {
    return {static_cast<short>(left), static_cast<short>(top), static_cast<short>(right),
            static_cast<short>(bottom)};
}

// The size an item's picture takes: a bitmap's own, or what the owner answers to
// WM_MEASUREITEM for an owner-drawn item. None for text items.
std::optional<std::pair<int, int>> picture_size(const MenuItem& item, HWND owner) {
    // A missing or unreadable bitmap gives 0 by 0 rather than nothing, so the item still counts as
    // a picture and is not measured as text.
    if (item.flags & menu_flags::kBitmap) {
        BITMAP info{};
        if (!item.bitmap || !GetObject(item.bitmap, sizeof info, &info))
            return std::pair{0, 0};
        return std::pair{static_cast<int>(info.bmWidth), static_cast<int>(info.bmHeight)};
    }
    if (item.flags & menu_flags::kOwnerDraw) {
        // Width and height start at 0, so an item without an owner to ask measures 0 by 0.
        MEASUREITEMSTRUCT measure{ODT_MENU, 0, item.id, 0, 0, static_cast<DWORD>(item.data)};
        if (owner)
            SendMessage(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
        return std::pair{static_cast<int>(measure.itemWidth), static_cast<int>(measure.itemHeight)};
    }
    return std::nullopt;
}

} // namespace

MenuMetrics menu_metrics(HDC dc) {
    FontMetrics font = font_metrics(dc);
    MenuMetrics out;
    out.char_height = font.height;
    out.char_width = font.average_width;
    return out;
}

MenuLayout layout_popup(HDC dc, const Menu& menu, HWND owner) {
    MenuMetrics m = menu_metrics(dc);
    const auto& items = menu.items();
    MenuLayout layout;
    layout.items.resize(items.size());
    // Columns: a new one starts at each MF_MENUBREAK or MF_MENUBARBREAK item.
    size_t column_start = 0;
    // Columns start at 1 to leave room for the left and top frame; the 1 added to the final width
    // and height is for the right and bottom.
    int x = 1;
    int tallest = 0;
    // Works in two passes, because the column's width is known only after its last item is
    // measured. The second pass gives each item that full width, so separators and highlights span
    // the column.
    auto close_column = [&](size_t end) {
        ColumnWidths widths;
        std::vector<int> heights;
        for (size_t i = column_start; i < end; ++i) {
            const MenuItem& item = items[i];
            int height = item.is_separator() ? m.separator_height() : m.item_height();
            if (auto picture = item.is_separator() ? std::nullopt : picture_size(item, owner)) {
                widths.label = std::max<short>(widths.label, static_cast<short>(picture->first));
                // At least one pixel, so a picture of height 0 still gets a row of its own.
                height = std::max(1, picture->second);
            } else if (!item.is_separator()) {
                widths.label = std::max(widths.label, text_width(dc, item.label()));
                widths.hint = std::max(widths.hint, text_width(dc, item.hint()));
            }
            heights.push_back(height);
        }
        // With a character width of 8, a widest label of 60 and a widest hint of 40 this is 16 +
        // 60 + 24 + 40 + 16 = 156; without hints it is 92.
        int width = check_margin(m) + widths.label + (widths.hint ? hint_gap(m) + widths.hint : 0) +
                    check_margin(m);
        int y = 1;
        for (size_t i = column_start; i < end; ++i) {
            int height = heights[i - column_start];
            layout.items[i] = make_rect(x, y, x + width, y + height);
            y += height;
        }
        tallest = std::max(tallest, y);
        x += width;
    };
    for (size_t i = 0; i < items.size(); ++i) {
        // A break on the item that already starts the column is ignored, which keeps an empty
        // column from being closed.
        if (i > column_start &&
            (items[i].flags & (menu_flags::kMenuBreak | menu_flags::kMenuBarBreak))) {
            close_column(i);
            column_start = i;
        }
    }
    // No break follows the last column, so it is closed here. For an empty menu this only adds two
    // margins to x, which the next branch overwrites.
    close_column(items.size());
    if (items.empty()) {
        // An empty pop-up still shows as a small box.
        x = 1 + m.char_width * 4;
        tallest = 1 + m.char_height / 2;
    }
    layout.width = static_cast<short>(x + 1);
    layout.height = static_cast<short>(tallest + 1);
    return layout;
}

MenuLayout layout_bar(HDC dc, const Menu& menu, short width, HWND owner) {
    MenuMetrics m = menu_metrics(dc);
    MenuLayout layout;
    const auto& items = menu.items();
    layout.items.resize(items.size());
    // A row is as tall as the frame keeps for the bar, SM_CYMENU, and the line under it: one
    // drawn taller reaches into the client area, where only the next full repaint hides it.
    int row_height = kMenuBar + 1;
    int x = 0, y = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuItem& item = items[i];
        // Text gets one character width of room on each side, since draw_bar centres it.
        int item_width =
            item.is_separator() ? m.char_width : text_width(dc, item.label()) + m.char_width * 2;
        if (auto picture = item.is_separator() ? std::nullopt : picture_size(item, owner))
            item_width = picture->first + m.char_width;
        bool wrap = (item.flags & (menu_flags::kMenuBreak | menu_flags::kMenuBarBreak)) ||
                    (x > 0 && x + item_width > width);
        // At x 0 there is nothing to wrap away from, so an item wider than the bar stays on its
        // row instead of leaving an empty one above it.
        if (wrap && x > 0) {
            x = 0;
            y += row_height;
        }
        layout.items[i] = make_rect(x, y, x + item_width, y + row_height);
        x += item_width;
    }
    // An MF_HELP item and those after it stand at the right end of the last row.
    for (size_t i = 0; i < items.size(); ++i) {
        if (!(items[i].flags & menu_flags::kHelp))
            continue;
        RECT& first = layout.items[i];
        // Taken once from the last item's right edge, before the loop below moves that item. In a
        // bar 300 wide whose last item ends at 220 the shift is 80, and a help item at 160 to 220
        // moves to 240 to 300. If the items after the help item wrapped onto another row, nothing
        // moves.
        int shift = width - layout.items.back().right;
        bool same_row = layout.items.back().top == first.top;
        if (shift > 0 && same_row) {
            for (size_t j = i; j < items.size(); ++j) {
                layout.items[j].left = static_cast<short>(layout.items[j].left + shift);
                layout.items[j].right = static_cast<short>(layout.items[j].right + shift);
            }
        }
        // Only the first help item counts; the later ones have already moved with it.
        break;
    }
    layout.width = width;
    layout.height = static_cast<short>(y + row_height);
    return layout;
}

namespace {

// Each point becomes a block one pixel wide and two tall, so the mark covers 8 by 7 pixels from
// (x, y).
void draw_check(HDC dc, int x, int y, COLORREF color) {
    // A small tick: a short stroke down to the right, a long one up to the right.
    static constexpr int kPoints[][2] = {{0, 3}, {1, 4}, {2, 5}, {3, 4},
                                         {4, 3}, {5, 2}, {6, 1}, {7, 0}};
    for (auto& p : kPoints)
        fill_rect(dc, make_rect(x + p[0], y + p[1], x + p[0] + 1, y + p[1] + 2), color);
}

// Four one-pixel columns, 7, 5, 3 and 1 pixels tall and starting at right - 8, form a triangle
// that points right.
void draw_arrow(HDC dc, int right, int center_y, COLORREF color) {
    for (int i = 0; i < 4; ++i)
        fill_rect(dc, make_rect(right - 8 + i, center_y - 3 + i, right - 7 + i, center_y + 4 - i),
                  color);
}

// Draws a bitmap or owner-drawn item; false for a text item.
bool draw_picture(HDC dc, const Menu& menu, const MenuItem& item, RECT r, bool hilite, HWND owner) {
    if (item.flags & menu_flags::kBitmap) {
        BITMAP info{};
        if (item.bitmap && GetObject(item.bitmap, sizeof info, &info)) {
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(memory, item.bitmap);
            // NOTSRCCOPY inverts the picture, which is how a bitmap item shows that it is
            // selected.
            BitBlt(dc, static_cast<short>(r.left + 1), r.top, info.bmWidth, info.bmHeight, memory,
                   0, 0, hilite ? NOTSRCCOPY : SRCCOPY);
            // The item keeps its bitmap after this call, so it is taken out of the memory DC
            // before that DC is deleted.
            SelectObject(memory, old);
            DeleteDC(memory);
        }
        // True even when the bitmap could not be read, so that the caller does not go on to draw
        // the item as text.
        return true;
    }
    if (item.flags & menu_flags::kOwnerDraw) {
        UINT state = (hilite ? ODS_SELECTED : 0) |
                     ((item.flags & menu_flags::kGrayed) ? ODS_GRAYED : 0) |
                     ((item.flags & menu_flags::kDisabled) ? ODS_DISABLED : 0) |
                     ((item.flags & menu_flags::kChecked) ? ODS_CHECKED : 0);
        DRAWITEMSTRUCT draw{ODT_MENU,
                            0,
                            item.id,
                            ODA_DRAWENTIRE,
                            state,
                            menu.handle(),
                            dc,
                            r,
                            static_cast<DWORD>(item.data)};
        if (owner)
            SendMessage(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
        return true;
    }
    return false;
}

} // namespace

void draw_popup(HDC dc, const Menu& menu, const MenuLayout& layout, int selected, HWND owner) {
    MenuMetrics m = menu_metrics(dc);
    RECT all = make_rect(0, 0, layout.width, layout.height);
    fill_rect_sys(dc, all, COLOR_MENU);
    frame_rect(dc, all, GetSysColor(COLOR_WINDOWFRAME));
    const auto& items = menu.items();
    for (size_t i = 0; i < items.size() && i < layout.items.size(); ++i) {
        const MenuItem& item = items[i];
        RECT r = layout.items[i];
        if (item.is_separator()) {
            int middle = (r.top + r.bottom) / 2;
            fill_rect(dc, make_rect(r.left, middle, r.right, middle + 1),
                      GetSysColor(COLOR_MENUTEXT));
            continue;
        }
        // Highlighted either by the running menu loop's selection or by the item's own flag.
        bool hilite = static_cast<int>(i) == selected || (item.flags & menu_flags::kHilite);
        // An owner-drawn item gets no highlight background here; its owner learns of the selection
        // from ODS_SELECTED.
        if (hilite && !(item.flags & menu_flags::kOwnerDraw))
            fill_rect_sys(dc, r, COLOR_HIGHLIGHT);
        // Inactive wins over highlighted: a grayed item under the selection keeps its gray text on
        // the highlight colour.
        COLORREF color = GetSysColor(item.is_inactive() ? COLOR_GRAYTEXT
                                     : hilite           ? COLOR_HIGHLIGHTTEXT
                                                        : COLOR_MENUTEXT);
        RECT picture =
            make_rect(r.left + check_margin(m), r.top, r.right - check_margin(m), r.bottom);
        // The owner gets the whole row, margins included, and no check mark or arrow is added over
        // its drawing. A bitmap is instead kept between the margins and gets both below.
        if ((item.flags & menu_flags::kOwnerDraw) && draw_picture(dc, menu, item, r, hilite, owner))
            continue;
        if (draw_picture(dc, menu, item, picture, hilite, owner)) {
            if (item.flags & menu_flags::kChecked)
                draw_check(dc, r.left + (check_margin(m) - 8) / 2, (r.top + r.bottom) / 2 - 4,
                           color);
            if (item.is_popup())
                draw_arrow(dc, r.right, (r.top + r.bottom) / 2, color);
            continue;
        }
        if (item.flags & menu_flags::kChecked)
            draw_check(dc, r.left + (check_margin(m) - 8) / 2, (r.top + r.bottom) / 2 - 4, color);
        // Without a tab find returns npos, and substr then keeps the whole text.
        std::string label = item.text.substr(0, item.text.find('\t'));
        RECT text = make_rect(r.left + check_margin(m), r.top, r.right - check_margin(m), r.bottom);
        draw_text(dc, label, text, DT_LEFT | DT_SINGLELINE | DT_VCENTER, color);
        std::string hint = item.hint();
        // DT_NOPREFIX shows an '&' in a hint as it is, while in the label it underlines the
        // mnemonic.
        if (!hint.empty())
            draw_text(dc, hint, text, DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, color);
        if (item.is_popup())
            draw_arrow(dc, r.right, (r.top + r.bottom) / 2, color);
    }
}

void draw_bar(HDC dc, const Menu& menu, const MenuLayout& layout, short x, short y, int selected,
              HWND owner) {
    fill_rect_sys(dc, make_rect(x, y, x + layout.width, y + layout.height), COLOR_MENU);
    fill_rect(dc, make_rect(x, y + layout.height - 1, x + layout.width, y + layout.height),
              GetSysColor(COLOR_WINDOWFRAME));
    const auto& items = menu.items();
    for (size_t i = 0; i < items.size() && i < layout.items.size(); ++i) {
        const MenuItem& item = items[i];
        if (item.is_separator())
            continue;
        RECT r = layout.items[i];
        r.left = static_cast<short>(r.left + x);
        r.right = static_cast<short>(r.right + x);
        r.top = static_cast<short>(r.top + y);
        // Stops one pixel above the bottom of the row, so the highlight on the last row leaves the
        // line under the bar intact.
        r.bottom = static_cast<short>(r.bottom + y - 1);
        bool hilite = static_cast<int>(i) == selected || (item.flags & menu_flags::kHilite);
        if (hilite && !(item.flags & menu_flags::kOwnerDraw))
            fill_rect_sys(dc, r, COLOR_HIGHLIGHT);
        COLORREF color = GetSysColor(item.is_inactive() ? COLOR_GRAYTEXT
                                     : hilite           ? COLOR_HIGHLIGHTTEXT
                                                        : COLOR_MENUTEXT);
        if (draw_picture(dc, menu, item, r, hilite, owner))
            continue;
        draw_text(dc, item.text.substr(0, item.text.find('\t')), r,
                  DT_CENTER | DT_SINGLELINE | DT_VCENTER, color);
    }
}

} // namespace w16::user

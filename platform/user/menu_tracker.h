// One run of the menu loop (see menu_tracking.h): the chain of open menus, innermost last, the
// selection in each, and what was chosen.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "user/geometry.h"
#include "user/menu_layout.h"
#include "user/menu_tracking.h"

namespace w16 {
class Task;
}

namespace w16::user {

class MenuState;
class Menu;

struct MenuLevel {
    HMENU menu = 0;
    HWND window = 0; // the pop-up's window; 0 for a menu bar
    Rect rect;       // screen
    MenuLayout layout;
    int selected = -1;
    // Where this level's items are on the screen.
    Rect item_rect(size_t index) const;
};

class MenuTracker {
public:
    MenuTracker(MenuState& state, HWND owner, TrackOptions options);
    ~MenuTracker();
    MenuTracker(const MenuTracker&) = delete;
    MenuTracker& operator=(const MenuTracker&) = delete;

    // Opens `menu` as a pop-up with its top left corner at `at` (or, when it does not fit below,
    // its bottom at `flip_top`) and runs until it closes.
    void run_popup(HMENU menu, Point at, int flip_top, bool select_first);
    // Opens the owner's menu bar with `item` selected (-1: none) and, with `open`, its pop-up.
    void run_bar(HMENU bar, int item, bool open, bool select_first);

    HWND owner() const { return m_owner; }
    // The task whose loop runs the menu.
    Task* task() const { return m_task; }
    bool done() const { return m_done; }
    // Closes the menus at once, without a choice: a modal dialog is opening on top of them.
    void abandon();
    const std::vector<MenuLevel>& levels() const { return m_levels; }
    // The level whose pop-up window is `window`, for painting.
    const MenuLevel* level_of_window(HWND window) const;
    const Menu* menu_of(const MenuLevel& level) const;

private:
    void loop();
    bool handle_message(const MSG& msg);
    bool handle_mouse(UINT message, Point screen);
    bool is_second_click_on_icon(UINT message, Point screen, DWORD time) const;
    bool handle_key(UINT vkey);
    bool handle_char(char c);

    void begin(HMENU root);
    bool open_popup(HMENU menu, int parent_index, Point at, const Rect* beside);
    void open_selected_popup(bool select_first);
    void close_levels_after(size_t level);
    void select(size_t level, int item);
    void move_selection(size_t level, int step);
    void choose(size_t level, int item, bool by_mouse, Point at);
    void cancel();
    void repaint(size_t level);
    std::optional<std::pair<size_t, int>> hit_test(Point screen) const;
    Menu* menu_at(size_t level) const;

    MenuState& m_state;
    Task* m_task;
    HWND m_owner;
    TrackOptions m_options;
    bool m_bar_mode = false;
    int m_flip_top = 0;
    bool m_system_tree = false;
    bool m_done = false;
    std::vector<MenuLevel> m_levels;
    std::optional<uint16_t> m_chosen;
    LPARAM m_chosen_lparam = 0;
    bool m_capture_taken = false;
    DWORD m_opened_at = 0;
};

} // namespace w16::user

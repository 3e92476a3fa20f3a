// The menu loop: the one modal loop that runs while a menu is open, whether a program asked
// for it (TrackPopupMenu) or the window manager opened a system menu or a menu bar. The loop
// runs in the calling task, takes the mouse (the menu windows hold the capture) and the
// keyboard, dispatches every other message, and posts the choice to the owner only after the
// menus have closed: WM_SYSCOMMAND for anything chosen in a system menu's tree, WM_COMMAND for
// the rest, with the item's identifier unchanged.
#pragma once

#include <cstdint>

namespace w16::user {

enum class TrackAlignment { Left, Center, Right };

struct TrackOptions {
    TrackAlignment alignment = TrackAlignment::Left;
    bool right_button = false;
    // A screen rectangle where a click outside the menu leaves it open (TrackPopupMenu's last
    // argument); empty for none.
    int exclude_left = 0, exclude_top = 0, exclude_right = 0, exclude_bottom = 0;
};

// TrackPopupMenu: opens `menu` at the screen point (x, y) for `owner` and returns when it has
// closed. False when another menu is open already.
bool track_popup_menu(uint16_t menu, uint16_t owner, int x, int y, const TrackOptions& options);

// The window manager's entries. This one opens `window`'s system menu (made on first use) below
// its system-menu box, or above its icon when it is minimized (wherever it fits); opened by the
// keyboard (Alt+Space), its first item is selected at once.
enum class MenuOpenedBy { Mouse, Keyboard };
void track_system_menu(uint16_t window, MenuOpenedBy by);
// SC_KEYMENU: Alt or F10 alone (`key` 0) enters the window's menu bar with its first item
// selected, or its system menu when it has no bar; Alt with a letter (`key` the character)
// opens the bar item with that mnemonic. A window without either gets nothing.
void track_menu_bar_by_key(uint16_t window, char key);
// SC_MOUSEMENU: a button went down on the menu bar at the screen point (x, y).
void track_menu_bar_by_mouse(uint16_t window, int x, int y);

// A menu bar changed (SetMenu, DrawMenuBar, HiliteMenuItem): the window's frame is redrawn.
void menu_bar_changed(uint16_t window);

// Whether a menu loop runs now in this session.
bool menu_loop_active();
// Closes an open menu without a choice, as a modal dialog or message box that opens does.
void end_menu_loop();

} // namespace w16::user

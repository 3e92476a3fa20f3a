// What the automation (tests, scripts) reads of menus and dialogs, and how it acts on them: it
// acts as a person would, through the mouse and the keyboard of the system queue, so the same
// code paths run (a grayed item cannot be chosen, a field takes only what its width shows).
// Each action puts its input in and runs the session until idle.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kernel/result.h"
#include "user/geometry.h"
#include "w16/api_dialogs.h"

namespace w16 {
class Session;
}

namespace w16::user::automation {

struct MenuItemView {
    std::string text; // before the tab, '&' removed
    std::string hint; // after the tab
    bool separator = false;
    bool grayed = false;
    bool checked = false;
    bool popup = false;
    uint16_t id = 0; // the command, or the pop-up's handle
    Rect rect;       // on the screen
};

struct MenuView {
    HMENU menu = 0;
    bool bar = false;
    std::vector<MenuItemView> items;
};

// The open menus, innermost first; empty when no menu loop runs.
std::vector<MenuView> open_menus(Session& session);
// Clicks the item of the innermost open menu whose text is `text`; "A > B" opens the pop-up A
// and then chooses B in it. Fails for a grayed item, an unknown text or no open menu.
Result<void> choose_menu_item(Session& session, const std::string& text);

struct ControlView {
    HWND window = 0;
    std::string class_name;
    uint16_t id = 0;
    std::string text;
    DWORD style = 0;
    Rect rect; // on the screen
    bool checked = false;
    bool enabled = true;
};

struct DialogView {
    HWND window = 0;
    std::string caption;
    DWORD style = 0;
    bool message_box = false;
    UINT message_box_style = 0; // the MB_ flags a message box was made with
    std::vector<ControlView> controls;
    std::vector<std::string> static_texts;
};

// The topmost visible dialog or message box.
std::optional<DialogView> topmost_dialog(Session& session);
// A mouse click on the button, check box or radio button whose text without '&' is `text`.
Result<void> press_button(Session& session, const std::string& text);
// Selects all of edit control `id` and types `text` through the keyboard.
Result<void> type_into_field(Session& session, uint16_t id, const std::string& text);
// Chooses the item of list box or combo box `id` whose text is `item`, with the mouse.
Result<void> select_list_item(Session& session, uint16_t id, const std::string& item);

} // namespace w16::user::automation

/*
 * Reads the open menus and the topmost dialog into plain copies, and answers them with simulated
 * mouse and key input. An action looks up its target in such a copy, by text or by identifier,
 * queues the input and runs the session until idle, so on success its effects have already
 * happened. The copies do not follow later changes: rectangles and handles hold only until the
 * next input, so a sequence of steps has to read again in between. A target that cannot be found
 * comes back as an error.
 */
#include "user/ui_automation.h"

#include "w16/api_kernel.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "user/controls/button.h"
#include "user/controls/control_paint.h"
#include "user/controls/listbox.h"
#include "user/dialog.h"
#include "user/input_queue.h"
#include "user/menu_state.h"
#include "user/menu_tracker.h"
#include "user/window.h"
#include "user/window_manager.h"

namespace w16::user::automation {

namespace {

Point center(const Rect& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The move comes first so that the pointer already rests on the point when the button goes down.
// Press and release are queued together, before the session runs, so a loop started by the press
// finds its release waiting.
void click_at(Session& session, Point at) {
    InputQueue& input = InputQueue::of(session);
    input.push_mouse_move(at);
    input.push_mouse_button(MouseButton::Left, true, at);
    input.push_mouse_button(MouseButton::Left, false, at);
    session.scheduler().run_until_idle();
}

std::string class_of(HWND window) {
    char name[64];
    GetClassName(window, name, sizeof name);
    return name;
}

// Text beyond 1023 characters is cut off, as the buffer also holds the terminator.
std::string text_of(HWND window) {
    char text[1024];
    GetWindowText(window, text, sizeof text);
    return text;
}

Rect screen_rect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return Rect::from_api(r);
}

// The keys that give a character on the keyboard, Shift included.
std::optional<std::pair<uint8_t, bool>> key_for(char c) {
    // All unshifted keys are tried before the shifted ones, so a character that both can give is
    // typed without Shift; among equals the lowest key code wins.
    for (int shift = 0; shift < 2; ++shift) {
        for (int vk = 1; vk < 256; ++vk) {
            if (character_of(static_cast<uint8_t>(vk), shift != 0, false, false) ==
                static_cast<uint8_t>(c))
                return std::pair{static_cast<uint8_t>(vk), shift != 0};
        }
    }
    return std::nullopt;
}

std::optional<ControlView> find_control(const DialogView& dialog, uint16_t id) {
    for (const ControlView& control : dialog.controls) {
        if (control.id == id)
            return control;
    }
    return std::nullopt;
}

} // namespace

std::vector<MenuView> open_menus(Session& session) {
    SessionScope scope(session);
    std::vector<MenuView> out;
    MenuState& state = session.component<MenuState>();
    MenuTracker* tracker = state.active_tracker();
    // A loop that has closed its menus (a dialog opened over them) shows none.
    if (!tracker || tracker->done())
        return out;
    const auto& levels = tracker->levels();
    // Walks the levels backwards so that the last one opened is at the front of the result, which
    // choose_menu_item relies on. The test comes before the decrement, so two levels give 1, then
    // 0, and the unsigned index never wraps inside the loop.
    for (size_t i = levels.size(); i-- > 0;) {
        const MenuLevel& level = levels[i];
        const Menu* menu = tracker->menu_of(level);
        if (!menu)
            continue;
        MenuView view;
        view.menu = level.menu;
        // A level without a window of its own is the menu bar.
        view.bar = level.window == 0;
        for (size_t n = 0; n < menu->items().size(); ++n) {
            const MenuItem& item = menu->items()[n];
            MenuItemView v;
            v.text = item.label();
            v.hint = item.hint();
            v.separator = item.is_separator();
            v.grayed = item.is_inactive();
            v.checked = (item.flags & menu_flags::kChecked) != 0;
            v.popup = item.is_popup();
            v.id = item.id;
            v.rect = level.item_rect(n);
            view.items.push_back(std::move(v));
        }
        out.push_back(std::move(view));
    }
    return out;
}

Result<void> choose_menu_item(Session& session, const std::string& path) {
    std::vector<std::string> steps;
    size_t start = 0;
    while (true) {
        size_t at = path.find(" > ", start);
        // "File > Open" gives the steps "File" and "Open"; a path without the separator is a
        // single step. The spaces belong to the separator, so a bare ">" inside an item's text
        // does not split it.
        steps.push_back(
            path.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            break;
        start = at + 3;
    }
    for (size_t i = 0; i < steps.size(); ++i) {
        // Read afresh for each step, because the step before may have opened a pop-up, and the
        // item wanted now is in that one.
        std::vector<MenuView> menus = open_menus(session);
        if (menus.empty())
            return Error{ErrorCode::NotFound, "no menu is open"};
        const MenuItemView* target = nullptr;
        // Only the front menu is searched, not the levels behind it. The text must match exactly,
        // case included, and the first match is taken.
        for (const MenuItemView& item : menus.front().items) {
            if (!item.separator && item.text == steps[i]) {
                target = &item;
                break;
            }
        }
        if (!target)
            return Error{ErrorCode::NotFound, "the open menu has no such item"};
        if (target->grayed)
            return Error{ErrorCode::AccessDenied, "the item is grayed"};
        // Checked before the click, since pressing a plain item in the middle of a path would
        // carry out its command.
        if (i + 1 < steps.size() && !target->popup)
            return Error{ErrorCode::InvalidArgument, "the item opens no pop-up"};
        // Resting on a pop-up's item opens it, and the pop-up may then cover the point where the
        // pointer rests (a wide cascade pushed back against the screen's edge): a press there
        // would land in the new pop-up. So a pop-up that opened under the pointer is not pressed.
        if (target->popup) {
            uint16_t popup = target->id;
            InputQueue::of(session).push_mouse_move(center(target->rect));
            session.scheduler().run_until_idle();
            std::vector<MenuView> now = open_menus(session);
            // A pop-up item's id is the handle of the menu it opens, so finding that handle at the
            // front shows that resting the pointer was enough. The next step then searches the new
            // pop-up; if this was the last step, the pop-up is left open.
            if (!now.empty() && now.front().menu == popup)
                continue;
        }
        // Reached by plain items and by pop-up items that did not open, or did not come to the
        // front, when the pointer rested on them.
        click_at(session, center(target->rect));
    }
    return {};
}

std::optional<DialogView> topmost_dialog(Session& session) {
    // The API calls below take no session argument, so the scope has to be in place before the
    // first of them.
    SessionScope scope(session);
    DialogState& dialogs = DialogState::of(session);
    for (Window* window : WindowManager::of(session).top_level_windows(true)) {
        DialogData* data = dialogs.find(window->hwnd());
        // Windows without dialog data are passed over, and the first one that has it is returned,
        // so the order of the window list decides which dialog is topmost.
        if (!data)
            continue;
        DialogView view;
        view.window = window->hwnd();
        view.caption = window->text();
        view.style = window->style();
        view.message_box = data->is_message_box;
        view.message_box_style = data->message_box_style;
        for (HWND control : dialog_controls(window->hwnd())) {
            ControlView c;
            c.window = control;
            c.class_name = class_of(control);
            c.id = static_cast<uint16_t>(GetDlgCtrlID(control));
            c.text = text_of(control);
            c.style = static_cast<DWORD>(GetWindowLong(control, GWL_STYLE));
            c.rect = screen_rect(control);
            c.enabled = IsWindowEnabled(control) != 0;
            // Only buttons are asked, because in Win16 the number of BM_GETCHECK lies in the range
            // where each class gives messages its own meaning. Any nonzero state counts as
            // checked, the grayed state of a three-state button included.
            if (lstrcmpi(c.class_name.c_str(), "BUTTON") == 0)
                c.checked = SendMessage(control, BM_GETCHECK, 0, 0) != 0;
            // The low four bits of the style hold the kind of static control: 0x50000003 & 0x0F is
            // 3, SS_ICON, which has no wording to read. The text is copied here, before the
            // control is moved into the list below.
            if (lstrcmpi(c.class_name.c_str(), "STATIC") == 0 && (c.style & 0x0F) != SS_ICON &&
                !c.text.empty())
                view.static_texts.push_back(c.text);
            view.controls.push_back(std::move(c));
        }
        return view;
    }
    return std::nullopt;
}

Result<void> press_button(Session& session, const std::string& text) {
    auto dialog = topmost_dialog(session);
    if (!dialog)
        return Error{ErrorCode::NotFound, "no dialog is open"};
    for (const ControlView& control : dialog->controls) {
        // The class name is compared without regard to case, but the caption must match exactly
        // once its mnemonic mark is gone: "Yes" finds "&Yes", "yes" does not.
        if (lstrcmpi(control.class_name.c_str(), "BUTTON") != 0 ||
            strip_mnemonic(control.text) != text)
            continue;
        // The first button with the caption decides, so a disabled one ends the search even if
        // another follows.
        if (!control.enabled)
            return Error{ErrorCode::AccessDenied, "the button is disabled"};
        click_at(session, center(control.rect));
        return {};
    }
    return Error{ErrorCode::NotFound, "the dialog has no such button"};
}

Result<void> type_into_field(Session& session, uint16_t id, const std::string& text) {
    auto dialog = topmost_dialog(session);
    if (!dialog)
        return Error{ErrorCode::NotFound, "no dialog is open"};
    auto control = find_control(*dialog, id);
    if (!control || lstrcmpi(control->class_name.c_str(), "EDIT") != 0)
        return Error{ErrorCode::NotFound, "the dialog has no such field"};
    {
        SessionScope scope(session);
        // A click gives the field the focus; then everything in it is selected.
        click_at(session, {control->rect.left + 2, center(control->rect).y});
        // In Win16 the range travels in lParam, start in the low word and end in the high word.
        // Selecting 0 to 0x7FFF makes the first typed character replace the old contents instead
        // of adding to them.
        SendMessage(control->window, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
    }
    InputQueue& input = InputQueue::of(session);
    // With nothing to type, no character would replace the selection, so Delete clears the field.
    if (text.empty()) {
        input.push_key(VK_DELETE, true);
        input.push_key(VK_DELETE, false);
    }
    for (char c : text) {
        auto key = key_for(c);
        if (!key)
            return Error{ErrorCode::InvalidArgument, "a character no key gives"};
        // Shift is pressed and released around each character that needs it, so it cannot carry
        // over: "Ab" is Shift down, A, Shift up, then B alone.
        if (key->second)
            input.push_key(VK_SHIFT, true);
        input.push_key(key->first, true);
        input.push_key(key->first, false);
        if (key->second)
            input.push_key(VK_SHIFT, false);
    }
    session.scheduler().run_until_idle();
    return {};
}

Result<void> select_list_item(Session& session, uint16_t id, const std::string& item) {
    auto dialog = topmost_dialog(session);
    if (!dialog)
        return Error{ErrorCode::NotFound, "no dialog is open"};
    auto control = find_control(*dialog, id);
    if (!control)
        return Error{ErrorCode::NotFound, "the dialog has no such list"};
    SessionScope scope(session);
    bool combo = lstrcmpi(control->class_name.c_str(), "COMBOBOX") == 0;
    HWND list_window = control->window;
    if (combo) {
        // The list drops down as if its button had been pressed.
        if ((control->style & 0x3) != CBS_SIMPLE)
            SendMessage(control->window, CB_SHOWDROPDOWN, TRUE, 0);
        list_window = combo_list_window(control->window);
    }
    ListBox* list = find_listbox(list_window);
    if (!list)
        return Error{ErrorCode::NotFound, "the control has no list"};
    LRESULT index = list->find(-1, item.c_str(), true);
    if (index < 0)
        return Error{ErrorCode::NotFound, "the list has no such item"};
    // Scrolling comes before item_rect is read: the rectangle depends on the scroll position, and
    // an item out of view could not be hit by a click.
    list->ensure_visible(static_cast<int>(index));
    InvalidateRect(list_window, nullptr, TRUE);
    RECT r = list->item_rect(static_cast<int>(index));
    POINT p{static_cast<short>((r.left + r.right) / 2), static_cast<short>((r.top + r.bottom) / 2)};
    // The item's rectangle is in the list's client coordinates, while click_at takes screen
    // points. An item centred at (40, 24) in a list whose client area starts at (100, 200) is
    // clicked at (140, 224).
    ClientToScreen(list_window, &p);
    // Clicking, rather than setting the selection directly, lets the list handle the choice as it
    // would a person's.
    click_at(session, {p.x, p.y});
    return {};
}

} // namespace w16::user::automation

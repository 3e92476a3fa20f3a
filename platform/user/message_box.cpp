/*
 * Turns a text, a caption and a style word into an in-memory dialog template, runs it modally and
 * answers the identifier of the button that ended it. The style is used twice: first to lay out
 * the icon, label and buttons, then again inside the dialog procedure, which receives it through
 * the creation arguments and derives the same buttons from it. Both sides must go on using the one
 * button table, or the box would show buttons that its procedure ignores. Kernel messages reach
 * the same path through an installed handler.
 */
#include "user/message_box.h"

#include <algorithm>
#include <string>
#include <vector>

#include "w16/api_kernel.h"
#include "kernel/session.h"
#include "kernel/system_message.h"
#include "kernel/task.h"
#include "user/controls/control_paint.h"
#include "user/dialog.h"
#include "user/menu_state.h"

namespace w16::user {

namespace {

struct MessageButton {
    WORD id;
    const char* text;
};

// The order is both the left-to-right placement and the numbering used for the default button. An
// unknown type falls back to a lone OK, so the list is never empty; the callers' size() - 1
// depends on that.
std::vector<MessageButton> buttons_of(UINT style) {
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL:
        return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
        return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default:
        return {{IDOK, "OK"}};
    }
}

LPCSTR icon_of(UINT style) {
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND:
        return IDI_HAND;
    case MB_ICONQUESTION:
        return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
        return IDI_EXCLAMATION;
    case MB_ICONASTERISK:
        return IDI_ASTERISK;
    default:
        return nullptr;
    }
}

bool has_button(UINT style, WORD id) {
    for (const MessageButton& b : buttons_of(style)) {
        if (b.id == id)
            return true;
    }
    return false;
}

// Held in a short this is -1; the cast to uint16_t where the label is built gives 0xFFFF again.
constexpr short kTextId = 0xFFFF;
constexpr short kIconId = 20;

// The style is looked up afresh for each message. When no dialog data is found it is 0, which
// reads as a box with a lone OK.
BOOL message_box_proc(HWND box, UINT message, WPARAM wparam, LPARAM) {
    DialogData* data = DialogState::of(*Session::current()).find(box);
    UINT style = data ? data->message_box_style : 0;
    switch (message) {
    case WM_INITDIALOG: {
        // Close in the system menu, and Escape, mean Cancel: a box without Cancel (other than
        // a lone OK) cannot be closed that way.
        if (!has_button(style, IDCANCEL) && (style & MB_TYPEMASK) != MB_OK)
            EnableMenuItem(GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        std::vector<MessageButton> buttons = buttons_of(style);
        // The default-button bits become an index, limited to the last button: 0x200 gives 2,
        // which a Yes/No box lowers to 1.
        size_t default_index = std::min<size_t>((style & MB_DEFMASK) >> 8, buttons.size() - 1);
        HWND focus = GetDlgItem(box, static_cast<short>(buttons[default_index].id));
        if (focus)
            SetFocus(focus);
        // FALSE tells the dialog manager that the focus is already placed, so it does not move it
        // to the first control.
        return FALSE;
    }
    case WM_COMMAND: {
        WORD id = wparam;
        if (has_button(style, id)) {
            EndDialog(box, static_cast<short>(id));
        } else if (id == IDCANCEL && (style & MB_TYPEMASK) == MB_OK) {
            // A lone OK box has no Cancel button, so a Cancel command is answered as OK. In other
            // boxes without Cancel the command is swallowed and the box stays open.
            EndDialog(box, IDOK);
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// Records just the windows it disables itself. One that was already disabled is left out of the
// list, and so is not enabled by mistake when the box closes.
BOOL CALLBACK disable_task_window(HWND window, LPARAM lparam) {
    auto* disabled = reinterpret_cast<std::vector<HWND>*>(lparam);
    if (IsWindowEnabled(window) && !(GetWindowLong(window, GWL_STYLE) & WS_CHILD)) {
        EnableWindow(window, FALSE);
        disabled->push_back(window);
    }
    return TRUE;
}

} // namespace

short show_message_box(HWND owner, const char* text, const char* caption, UINT style) {
    Session* session = Session::current();
    if (!session || !Task::current())
        return 0;
    std::string message = text ? text : "";
    std::string title = caption ? caption : "Error";
    // Plain names rather than a structured binding, so that the lambdas below can use them.
    const auto base_units = system_base_units();
    const short base_x = base_units.first;
    const short base_y = base_units.second;
    // Pixels to dialog units, rounded up so that a control is not cut short: with base_x 8, 17
    // pixels give (68 + 7) / 8 = 9 units.
    auto to_du_x = [&](int px) { return static_cast<int16_t>((px * 4 + base_x - 1) / base_x); };
    auto to_du_y = [&](int px) { return static_cast<int16_t>((px * 8 + base_y - 1) / base_y); };

    // Measure the text as the static control will draw it, wrapped at most five eighths of the
    // screen wide.
    int screen_width = GetSystemMetrics(SM_CXSCREEN);
    HDC dc = GetDC(0);
    RECT measure{0, 0, static_cast<short>(screen_width * 5 / 8), 0};
    DrawText(dc, message.c_str(), static_cast<short>(message.size()), &measure,
             DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    std::vector<MessageButton> buttons = buttons_of(style);
    // All buttons share the width of the widest label, measured without the "&" that marks its
    // mnemonic.
    int button_width = 0;
    for (const MessageButton& b : buttons)
        button_width = std::max<int>(button_width, text_width(dc, strip_mnemonic(b.text)));
    ReleaseDC(0, dc);

    int margin = base_x * 2;
    // The minimums keep the label at least one line high even for an empty text.
    int text_w = std::max<int>(measure.right - measure.left, 1);
    int text_h = std::max<int>(measure.bottom - measure.top, base_y);
    bool icon = icon_of(style) != nullptr;
    int icon_size = GetSystemMetrics(SM_CXICON);
    int text_left = margin + (icon ? icon_size + margin : 0);
    int top_height = std::max(text_h, icon ? icon_size : 0);
    // With base_x 8 and a widest label of 40 pixels, 40 + 32 = 72 is below the minimum, so each
    // button is 80 wide.
    int button_w = std::max(button_width + base_x * 4, base_x * 10);
    // The pixel height of the 14 dialog units given to each button below; the two must change
    // together.
    int button_h = base_y * 14 / 8;
    int gap = base_x * 2;
    int buttons_w =
        static_cast<int>(buttons.size()) * button_w + (static_cast<int>(buttons.size()) - 1) * gap;
    int client_w = std::max(text_left + text_w + margin, buttons_w + 2 * margin);
    int client_h = margin / 2 + top_height + margin / 2 + button_h + margin / 2 + base_y / 2;

    DialogTemplate dialog;
    // Placed in screen coordinates, whoever owns it.
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_ABSALIGN |
                   ((style & MB_SYSTEMMODAL) ? DS_SYSMODAL : 0);
    dialog.caption = title;
    dialog.cx = to_du_x(client_w);
    dialog.cy = to_du_y(client_h);
    // Centred on the screen.
    int screen_height = GetSystemMetrics(SM_CYSCREEN);
    dialog.x = to_du_x(std::max(0, (screen_width - client_w) / 2));
    dialog.y = to_du_y(std::max(0, (screen_height - client_h) / 2));
    if (icon) {
        DialogItemTemplate item;
        item.x = to_du_x(margin);
        item.y = to_du_y(margin / 2);
        item.cx = to_du_x(icon_size);
        item.cy = to_du_y(icon_size);
        item.id = kIconId;
        item.style = WS_CHILD | WS_VISIBLE | SS_ICON;
        item.class_name = "STATIC";
        std::string ordinal = "#";
        // A static icon control takes "#" and a decimal number as a resource ordinal, so the
        // pointer value of the icon constant is written out as text.
        ordinal += std::to_string(reinterpret_cast<uintptr_t>(icon_of(style)));
        item.text.text = std::move(ordinal);
        dialog.items.push_back(item);
    }
    DialogItemTemplate label;
    label.x = to_du_x(text_left);
    label.y = to_du_y(margin / 2 + (top_height - text_h) / 2);
    // One unit more than the rounded width, so that the control does not wrap text which just
    // fitted when measured.
    label.cx = static_cast<int16_t>(to_du_x(text_w) + 1);
    label.cy = to_du_y(text_h);
    label.id = static_cast<uint16_t>(kTextId);
    label.style = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | WS_GROUP;
    label.class_name = "STATIC";
    label.text.text = message;
    dialog.items.push_back(label);
    // Must match the index computed in WM_INITDIALOG: this one draws the default frame, that one
    // sets the focus.
    size_t default_index = std::min<size_t>((style & MB_DEFMASK) >> 8, buttons.size() - 1);
    int x = (client_w - buttons_w) / 2;
    for (size_t i = 0; i < buttons.size(); ++i) {
        DialogItemTemplate item;
        item.x = to_du_x(x);
        item.y = to_du_y(margin / 2 + top_height + margin / 2);
        item.cx = to_du_x(button_w);
        item.cy = 14;
        item.id = buttons[i].id;
        item.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                     (i == default_index ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        item.class_name = "BUTTON";
        item.text.text = buttons[i].text;
        dialog.items.push_back(item);
        x += button_w + gap;
    }

    // MB_TASKMODAL disables every top-level window of the task instead of the owner alone.
    std::vector<HWND> disabled;
    // Done before the dialog is created, so the box itself is not among the windows disabled.
    if ((style & MB_MODEMASK) == MB_TASKMODAL) {
        EnumTaskWindows(GetCurrentTask(), disable_task_window, reinterpret_cast<LPARAM>(&disabled));
    }
    DialogCreate args;
    args.owner = owner && IsWindow(owner) ? owner : 0;
    args.procedure = message_box_proc;
    args.message_box_style = style;
    short result = run_modal_dialog(dialog, args);
    // Windows may have been destroyed while the box was open, hence the check on each handle.
    for (HWND window : disabled) {
        if (IsWindow(window))
            EnableWindow(window, TRUE);
    }
    return result < 0 ? 0 : result;
}

void install_message_box_handler(Session& session) {
    // With no current task nothing can be shown and the answer is IDOK at once. An empty caption
    // is passed as null to get the default title.
    set_system_message_handler(session, [](const SystemMessage& message) -> short {
        if (!Task::current())
            return IDOK;
        return show_message_box(0, message.text.c_str(),
                                message.caption.empty() ? nullptr : message.caption.c_str(),
                                message.style | MB_SYSTEMMODAL);
    });
}

} // namespace w16::user

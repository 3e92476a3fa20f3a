/*
 * Turns key messages into focus moves, button clicks and WM_COMMAND for a dialog. dialog_message
 * turns away messages for other windows, offers key presses to handle_keydown and characters to
 * handle_mnemonic, and dispatches what they decline. Both ask controls about themselves through
 * dlg_code when the key arrives, so nothing is remembered between messages.
 */
#include "user/dialog_keyboard.h"

#include <cctype>
#include <string>

#include "user/controls/button.h"
#include "user/controls/control_paint.h"
#include "user/dialog.h"

namespace w16::user {

namespace {

// `msg` is given when asking whether the focus wants that very key, and null when asking only what
// kind of control it is. No control gives 0, which claims no keys.
WORD dlg_code(HWND control, const MSG* msg) {
    if (!control)
        return 0;
    return static_cast<WORD>(
        SendMessage(control, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)));
}

// An id without a control is still sent, with a control handle of 0, so Escape reaches a dialog
// that has no Cancel button.
void send_command(HWND dialog, WORD id) {
    HWND control = dialog_command_control(dialog, id);
    // A disabled button gives no command, whichever key would press it.
    if (control && !IsWindowEnabled(control))
        return;
    SendMessage(dialog, WM_COMMAND, id, MAKELPARAM(control, BN_CLICKED));
}

std::string text_of(HWND control) {
    char text[256];
    GetWindowText(control, text, sizeof text);
    return text;
}

bool has_mnemonic(HWND control, char wanted) {
    // Other window classes give this style bit their own meaning, so it counts only when the
    // control also answers that it is static.
    if (GetWindowLong(control, GWL_STYLE) & SS_NOPREFIX) {
        if (dlg_code(control, nullptr) & DLGC_STATIC)
            return false;
    }
    return mnemonic_of(text_of(control)) == wanted;
}

// Looks for the control whose text has that mnemonic, starting after the focus.
bool handle_mnemonic(HWND dialog, char c) {
    char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!wanted)
        return false;
    std::vector<HWND> controls = dialog_controls(dialog);
    HWND focus = GetFocus();
    // The search starts after the focus and wraps: with five controls and the focus at index 2 the
    // order is 3, 4, 0, 1, 2. Controls sharing a letter are thus reached in turn. A focus outside
    // the list starts it at 0.
    size_t start = 0;
    for (size_t i = 0; i < controls.size(); ++i) {
        if (controls[i] == focus)
            start = i + 1;
    }
    for (size_t n = 0; n < controls.size(); ++n) {
        HWND control = controls[(start + n) % controls.size()];
        if (!(GetWindowLong(control, GWL_STYLE) & WS_VISIBLE) || !has_mnemonic(control, wanted))
            continue;
        WORD code = dlg_code(control, nullptr);
        // Tested before the enabled check, so a disabled label still passes the focus on.
        if (code & DLGC_STATIC) {
            // A label gives the focus to the control that follows it.
            HWND next = next_tab_item(dialog, control, false);
            if (next && next != control)
                set_dialog_focus(dialog, next);
            return true;
        }
        // A disabled control does not end the search; a later one with the same letter can still
        // take it.
        if (!IsWindowEnabled(control))
            continue;
        if (code & DLGC_BUTTON) {
            // A push button gives its command without taking the focus; other buttons, such as
            // check boxes, are focused and then clicked.
            if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
                send_command(dialog, static_cast<WORD>(GetDlgCtrlID(control)));
            } else {
                SetFocus(control);
                click_button(control);
            }
            return true;
        }
        set_dialog_focus(dialog, control);
        return true;
    }
    return false;
}

bool handle_keydown(HWND dialog, MSG& msg) {
    HWND focus = GetFocus();
    WORD code = dlg_code(focus, &msg);
    // Returning false lets dialog_message dispatch the key to the control as usual.
    if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))
        return false;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    switch (msg.wParam) {
    case VK_TAB:
        if (code & DLGC_WANTTAB)
            return false;
        set_dialog_focus(dialog, next_tab_item(dialog, focus, shift));
        return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
        if (code & DLGC_WANTARROWS)
            return false;
        bool previous = msg.wParam == VK_LEFT || msg.wParam == VK_UP;
        HWND next = next_group_item(dialog, focus, previous);
        // With nowhere to go the arrow is still used up and does not reach the control.
        if (!next || next == focus)
            return true;
        set_dialog_focus(dialog, next);
        WORD next_code = dlg_code(next, nullptr);
        // Only an automatic radio button is checked by arriving on it; any other control just gets
        // the focus.
        if ((next_code & DLGC_RADIOBUTTON) && button_kind(next) == BS_AUTORADIOBUTTON)
            click_button(next);
        return true;
    }
    case VK_RETURN: {
        // A focused push button takes Enter ahead of the default button.
        WORD id = (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
                      ? static_cast<WORD>(GetDlgCtrlID(focus))
                      : default_command(dialog);
        send_command(dialog, id);
        return true;
    }
    case VK_ESCAPE:
        send_command(dialog, IDCANCEL);
        return true;
    default:
        return false;
    }
}

} // namespace

bool dialog_message(HWND dialog, MSG& msg) {
    // A message without a window is refused too, which leaves its dispatch to the caller.
    if (!IsWindow(dialog) || !msg.hwnd || (msg.hwnd != dialog && !IsChild(dialog, msg.hwnd)))
        return false;
    switch (msg.message) {
    case WM_KEYDOWN:
        if (handle_keydown(dialog, msg))
            return true;
        break;
    case WM_CHAR: {
        WORD code = dlg_code(GetFocus(), &msg);
        if (!(code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) &&
            handle_mnemonic(dialog, static_cast<char>(msg.wParam)))
            return true;
        break;
    }
    // The focus is not asked here, so Alt+letter works even from a control that wants characters.
    case WM_SYSCHAR:
        if (handle_mnemonic(dialog, static_cast<char>(msg.wParam)))
            return true;
        break;
    default:
        break;
    }
    // Translation is what produces WM_CHAR from a key press. Keys handled above return before it,
    // so a Tab that moved the focus does not also arrive as a character.
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    return true;
}

} // namespace w16::user

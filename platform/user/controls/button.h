// The "BUTTON" class: push buttons, check boxes, radio buttons, group boxes, user and owner-drawn
// buttons, drawn as Windows 3.1 drew them. A click (the mouse released over the button, the space
// bar, or a mnemonic through the dialog manager) notifies the parent with WM_COMMAND, Win16's
// packing: wParam the id, lParam MAKELONG(button, BN_CLICKED).
#pragma once

#include "w16/api_dialogs.h"

namespace w16::user {

// The button's kind, the low four bits of its style.
inline UINT button_kind(HWND button) {
    return static_cast<UINT>(GetWindowLong(button, GWL_STYLE) & 0x0F);
}

// What a click does: an automatic check box or radio button changes its state first, then the
// parent hears BN_CLICKED.
void click_button(HWND button);

} // namespace w16::user

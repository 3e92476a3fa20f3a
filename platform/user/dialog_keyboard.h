// The dialog manager's keyboard: what IsDialogMessage does with a message for a dialog's
// windows. Tab and Shift+Tab move between WS_TABSTOP controls, the arrows within a WS_GROUP,
// Enter gives the default button's command (IDOK when there is none), Escape gives IDCANCEL,
// and a mnemonic (Alt+letter, or the letter alone where the focus takes no characters) clicks
// its button or moves to the control after its static text. A control that wants a key (its
// WM_GETDLGCODE answer) gets it instead. Every other message is translated and dispatched.
#pragma once

#include "w16/api_dialogs.h"

namespace w16::user {

// False when the message is not for the dialog or one of its windows.
bool dialog_message(HWND dialog, MSG& msg);

} // namespace w16::user

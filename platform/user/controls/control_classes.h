// The system's window classes that menus, dialogs and controls are made of: "#32768" (menus),
// "#32770" (dialogs), "BUTTON", "STATIC", "EDIT", "LISTBOX", "COMBOBOX" and "SCROLLBAR". They
// are registered once per session, before the first program starts (the session calls this at
// boot; the entries that make such windows call it too, so it is safe to call any number of
// times).
#pragma once

namespace w16 {
class Session;
}

namespace w16::user {

void register_control_classes(Session& session);

} // namespace w16::user

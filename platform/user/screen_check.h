// What a person sees of the window system, checked on the screen's pixels rather than on the
// windows' state: whether a dialog's control shows its text where it stands, uncovered; whether a
// dialog's layout lets every control be seen; whether the caret blinks where the typing goes.
// The tests and the scripts' expectations use these; nothing here changes the session.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "w16/api_types.h"

namespace w16 {
class Session;
}

namespace w16::user::automation {

// The control shows: it and its ancestors are visible, no other window (a sibling above it, at
// any level, or a window above its top-level window) covers any part of it, no ancestor's edge
// cuts it, and, when it has a text, the part of it where its kind draws text holds pixels of a
// text colour. Empty when it shows; otherwise what a person would miss.
std::string control_drawn(Session& session, HWND control);
// The same for the control `id` of the topmost dialog or message box.
std::string dialog_control_drawn(Session& session, uint16_t id);

// Everything wrong with how a dialog (or any window with controls) shows, one line each: a
// visible static text, button or edit field that is not drawn (as control_drawn has it), a
// button or static text too small for the whole of its text, two controls that overlap (unless one
// is a group box around the other), a control beyond the window's client area, a window beyond the
// screen. Empty when a person sees all of it.
std::vector<std::string> dialog_layout_problems(Session& session, HWND dialog);

// The caret blinks at the focus: the window with the focus has it, its program shows it, its
// blink runs, and it stands inside the part of the window's client area that shows. Empty when
// it does; otherwise what is wrong.
std::string caret_at_focus(Session& session);

} // namespace w16::user::automation

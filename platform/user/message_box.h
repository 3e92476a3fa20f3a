// MessageBox: a modal dialog built for the message. Its caption is the one given ("Error" for
// none), its text wraps at the box's width and breaks at "\n", an icon stands at the left when
// the style asks for one, and its buttons are those of the style, the MB_DEFBUTTONn one the
// default. The owner is disabled while it is open, or, for MB_TASKMODAL, every top-level window
// of the calling task. The box answers the identifier of the button that closed it.
#pragma once

#include <cstdint>

#include "w16/api_dialogs.h"

namespace w16 {
class Session;
}

namespace w16::user {

short show_message_box(HWND owner, const char* text, const char* caption, UINT style);

// Makes message boxes the way the kernel's own messages (FatalAppExit, the loader's) are shown.
void install_message_box_handler(Session& session);

} // namespace w16::user

// The window a pop-up menu shows in: a top-most pop-up of the system class "#32768" that never
// takes the activation and paints the level of the running menu loop that it belongs to.
#pragma once

#include "user/geometry.h"
#include "w16/api_user.h"

namespace w16::user {

inline constexpr const char* kMenuClassName = "#32768";

// The class's procedure, registered with the system's classes.
LRESULT menu_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Makes and shows a menu window over `rect` (screen) without activating it; 0 on failure.
HWND create_menu_window(const Rect& rect);

} // namespace w16::user

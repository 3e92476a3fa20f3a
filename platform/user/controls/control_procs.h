// The procedures of the system's control and dialog classes.
#pragma once

#include "w16/api_user.h"

namespace w16::user {

// These share the window procedure signature, so register_control_classes can store their
// addresses in its table; the class name in the same row decides which windows a procedure serves.
LRESULT dialog_class_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT button_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT static_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT edit_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT listbox_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT combobox_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT scrollbar_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

} // namespace w16::user

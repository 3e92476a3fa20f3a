// A registered window class, as the class registry keeps it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "w16/api_user.h"

namespace w16 {
class Task;
}

namespace w16::user {

// A class stays alive while windows of it exist, even after UnregisterClass refused or its task
// ended.
struct WindowClass {
    ATOM atom = 0;
    std::string name;
    UINT style = 0;
    WNDPROCPTR proc = nullptr;
    HINSTANCE instance = 0;
    HICON icon = 0;
    HCURSOR cursor = 0;
    HBRUSH background = 0;            // a brush handle or COLOR_xxx + 1
    bool background_is_color = false; // background holds COLOR_xxx + 1
    std::string menu_name;
    uint16_t menu_ordinal = 0; // when the menu is named by number
    std::vector<uint8_t> class_extra;
    int window_extra = 0;
    Task* task = nullptr; // the task that registered it; null for the system's classes
    bool system = false;  // registered by the platform (desktop, dialogs, controls)
    int windows = 0;      // live windows of this class
};

} // namespace w16::user

// DefWindowProc's work: every message the system owns a default for (the non-client area, the
// system commands, activation, the system keys, erasing, the text). Only the SC_ values (0xF000
// and up) mean anything in WM_SYSCOMMAND; any other wParam is a menu item's identifier, which
// reaches the window procedure unchanged and is ignored here.
#pragma once

#include <vector>

#include "kernel/component_set.h"
#include "user/window.h"

namespace w16::user {

LRESULT default_window_proc(Window& window, UINT message, WPARAM wparam, LPARAM lparam);

// Whether the Alt (or F10) key went down and up with nothing between: the menu bar opens then.
enum class MenuRequest { SystemMenu, MenuBarByKey, MenuBarByMouse };

// The menus the window manager asked the menu loop to open, newest last, for the automation.
class MenuRequests final : public Component {
public:
    explicit MenuRequests(Session&) {}
    static MenuRequests& of(Session& session);
    struct Entry {
        HWND hwnd;
        MenuRequest request;
    };
    void record(HWND hwnd, MenuRequest request);
    const std::vector<Entry>& requests() const { return m_requests; }

private:
    std::vector<Entry> m_requests;
};

} // namespace w16::user

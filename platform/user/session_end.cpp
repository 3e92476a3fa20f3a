/*
 * Ends a session in two passes over its top-level windows, first the question and then the
 * verdict. A request runs the same passes from a task of its own, after a message box, and two
 * flags keep a second request from starting.
 */
#include "user/session_end.h"

#include <vector>

#include "kernel/program_start.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "kernel/task.h"
#include "user/window_manager.h"
#include "w16/api_dialogs.h"

namespace w16::user {

SessionEnd& SessionEnd::of(Session& session) {
    return session.component<SessionEnd>();
}

bool SessionEnd::exit_windows() {
    if (m_ended)
        return true;
    WindowManager& manager = WindowManager::of(m_session);
    // Handles rather than pointers are kept, since a window may be destroyed while another handles
    // its message; each is looked up again before use.
    std::vector<HWND> asked, agreed;
    for (Window* window : manager.top_level_windows())
        asked.push_back(window->hwnd());
    bool refused = false;
    for (HWND hwnd : asked) {
        Window* window = find_window(m_session, hwnd);
        if (!window || window->is_destroying())
            continue;
        if (!send_message(*window, WM_QUERYENDSESSION, 0, 0)) {
            refused = true;
            break;
        }
        agreed.push_back(hwnd);
    }
    // After a refusal, neither the refusing window nor those not yet asked are told.
    for (HWND hwnd : refused ? agreed : asked)
        if (Window* window = find_window(m_session, hwnd); window && !window->is_destroying())
            send_message(*window, WM_ENDSESSION, refused ? FALSE : TRUE, 0);
    if (refused)
        return false;
    m_ended = true;
    // The condition never holds, so the task never resumes; without a current task the call
    // returns true instead.
    if (Task::current())
        m_session.scheduler().block([] { return false; });
    return true;
}

void SessionEnd::request(const std::string& caption, const std::string& text) {
    if (m_asking || m_ended)
        return;
    m_asking = true;
    start_inline_task(m_session, "EXITWIN", [this, caption, text](uint16_t) {
        if (MessageBox(0, text.c_str(), caption.c_str(), MB_OKCANCEL | MB_ICONINFORMATION) == IDOK)
            exit_windows();
        m_asking = false;
        return 0;
    });
}

} // namespace w16::user

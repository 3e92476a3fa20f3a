// The end of the session as Windows ended it (ExitWindows): every top-level window is asked
// WM_QUERYENDSESSION, topmost first, and any program may refuse, after asking its user about its
// unsaved work; then each window hears WM_ENDSESSION: TRUE when the session ends, FALSE (those
// that had agreed) when one refused. Once it has ended, the desktop closes; the programs' windows
// stay until then, and the call that ended it never returns.
#pragma once

#include <string>

#include "kernel/component_set.h"

namespace w16 {
class Session;
}

namespace w16::user {

class SessionEnd final : public Component {
public:
    explicit SessionEnd(Session& session) : m_session(session) {}

    static SessionEnd& of(Session& session);

    // ExitWindows, in the calling task: false when a program refused. When the session ends the
    // task waits for good, as the session is about to go.
    bool exit_windows();

    // What the desktop does when its window is closed: a task of its own asks the user first
    // (the box `text` under `caption`, OK and Cancel) and, on OK, ends the session as
    // exit_windows does. The desktop watches ended() as the session runs.
    void request(const std::string& caption, const std::string& text);
    bool asking() const { return m_asking; }
    bool ended() const { return m_ended; }

private:
    Session& m_session;
    bool m_asking = false;
    bool m_ended = false;
};

} // namespace w16::user

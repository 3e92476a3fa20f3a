// The cursor: which one shows, whether it shows, and its name for the automation. The cursor is
// never drawn into the screen surface; the host draws it over the picture it presents.
#pragma once

#include <string>
#include <unordered_map>

#include "kernel/component_set.h"
#include "w16/api_user.h"

namespace w16 {
class Session;
}

namespace w16::user {

class Cursors final : public Component {
public:
    explicit Cursors(Session& session);

    static Cursors& of(Session& session);

    // The system cursor of an IDC_ value (its object made on first use), 0 for another value.
    HCURSOR system(LPCSTR id);
    HCURSOR current() const { return m_current; }
    HCURSOR set(HCURSOR cursor);
    short show(bool show) { return static_cast<short>(m_show_count += show ? 1 : -1); }
    bool visible() const { return m_show_count >= 0 && m_current != 0; }
    // "arrow", "wait", "cross", ... for the system's, "MODULE:NAME" for a module's own.
    void name(HCURSOR cursor, std::string name) { m_names[cursor] = std::move(name); }
    std::string current_name() const;

private:
    Session& m_session;
    HCURSOR m_current = 0;
    int m_show_count = 0;
    std::unordered_map<HCURSOR, std::string> m_names;
};

} // namespace w16::user

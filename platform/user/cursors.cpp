/*
 * Tracks the session's current cursor and turns system cursor numbers into cursor handles from the
 * icon library. Names are recorded by handle as the system cursors are handed out, so the current
 * one can later be reported by name. The arrow is set at construction.
 */
#include "user/cursors.h"

#include "gdi/icon_library.h"
#include "kernel/session.h"

namespace w16::user {

namespace {

const char* system_cursor_name(uint16_t id) {
    switch (id) {
    case 32512:
        return "arrow";
    case 32513:
        return "ibeam";
    case 32514:
        return "wait";
    case 32515:
        return "cross";
    case 32516:
        return "uparrow";
    case 32640:
        return "size";
    case 32641:
        return "icon";
    case 32642:
        return "sizenwse";
    case 32643:
        return "sizenesw";
    case 32644:
        return "sizewe";
    case 32645:
        return "sizens";
    default:
        return nullptr;
    }
}

} // namespace

Cursors::Cursors(Session& session) : m_session(session) {
    m_current = system(IDC_ARROW);
}

Cursors& Cursors::of(Session& session) {
    return session.component<Cursors>();
}

// A pointer to a name, or a number outside the table above, gives 0. A name already recorded for
// the handle is kept.
HCURSOR Cursors::system(LPCSTR id) {
    if (!IS_INTRESOURCE(id))
        return 0;
    uint16_t value = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(id));
    const char* name = system_cursor_name(value);
    if (!name)
        return 0;
    HCURSOR cursor = m_session.component<gdi::IconLibrary>().cursor(value);
    if (cursor && !m_names.count(cursor))
        m_names[cursor] = name;
    return cursor;
}

HCURSOR Cursors::set(HCURSOR cursor) {
    HCURSOR previous = m_current;
    m_current = cursor;
    return previous;
}

std::string Cursors::current_name() const {
    // No cursor, a negative show count and a handle with no recorded name all give an empty
    // string.
    if (!m_current || m_show_count < 0)
        return "";
    auto it = m_names.find(m_current);
    return it == m_names.end() ? "" : it->second;
}

} // namespace w16::user

// The one caret of the session: a block inverted in its window's client area while it shows.
// It does not blink: the screen keeps it steady, so pictures of the screen are reproducible.
#pragma once

#include "kernel/component_set.h"
#include "user/geometry.h"
#include "w16/api_types.h"

namespace w16 {
class Session;
}

namespace w16::user {

class Caret final : public Component {
public:
    explicit Caret(Session& session) : m_session(session) {}

    static Caret& of(Session& session);

    void create(HWND hwnd, HBITMAP bitmap, int width, int height);
    void destroy();
    void hide(HWND hwnd);
    void show(HWND hwnd);
    void set_pos(Point pos);
    Point pos() const { return m_pos; }
    HWND window() const { return m_hwnd; }
    bool visible() const { return m_hwnd && m_hide_count == 0 && m_drawn; }
    UINT blink_time() const { return m_blink; }
    void set_blink_time(UINT ms) { m_blink = ms; }
    void window_gone(HWND hwnd);

private:
    void toggle();

    Session& m_session;
    HWND m_hwnd = 0;
    int m_width = 0;
    int m_height = 0;
    Point m_pos;
    int m_hide_count = 1; // a new caret is hidden
    bool m_drawn = false;
    UINT m_blink = 530;
};

} // namespace w16::user

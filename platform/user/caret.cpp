#include "user/caret.h"

#include "kernel/session.h"
#include "user/painter.h"
#include "user/system_metrics.h"
#include "user/window_manager.h"
#include "w16/api_gdi.h"

namespace w16::user {

Caret& Caret::of(Session& session) {
    return session.component<Caret>();
}

void Caret::toggle() {
    Window* window = find_window(m_session, m_hwnd);
    if (!window)
        return;
    Painter& painter = Painter::of(m_session);
    HDC hdc = painter.get_dc(*window, DcArea::Client);
    if (!hdc)
        return;
    PatBlt(hdc, static_cast<short>(m_pos.x), static_cast<short>(m_pos.y),
           static_cast<short>(m_width), static_cast<short>(m_height), 0x00550009 /* DSTINVERT */);
    painter.release_dc(*window, hdc);
    m_drawn = !m_drawn;
}

void Caret::create(HWND hwnd, HBITMAP, int width, int height) {
    destroy();
    if (!find_window(m_session, hwnd))
        return;
    m_hwnd = hwnd;
    m_width = width > 0 ? width : kBorder;
    m_height = height > 0 ? height : kBorder;
    m_hide_count = 1;
    m_drawn = false;
    m_pos = {};
}

void Caret::destroy() {
    if (m_drawn)
        toggle();
    m_hwnd = 0;
    m_drawn = false;
    m_hide_count = 1;
}

void Caret::hide(HWND hwnd) {
    if (!m_hwnd || (hwnd && hwnd != m_hwnd))
        return;
    if (m_hide_count++ == 0 && m_drawn)
        toggle();
}

void Caret::show(HWND hwnd) {
    if (!m_hwnd || (hwnd && hwnd != m_hwnd) || m_hide_count == 0)
        return;
    if (--m_hide_count == 0 && !m_drawn)
        toggle();
}

void Caret::set_pos(Point pos) {
    if (!m_hwnd)
        return;
    bool was = m_drawn;
    if (was)
        toggle();
    m_pos = pos;
    if (was)
        toggle();
}

void Caret::window_gone(HWND hwnd) {
    if (m_hwnd == hwnd) {
        m_hwnd = 0;
        m_drawn = false;
        m_hide_count = 1;
    }
}

} // namespace w16::user

/*
 * Keeps the session's one caret on the screen by inversion: the same drawing puts it up and, done
 * again, takes it away, and m_drawn records which of the two the pixels show. set_pos() and
 * destroy() therefore call turn_off() first, while the old position, shape and window still
 * describe what is on the screen. turn_on() draws only when the hide count and the suspension
 * count are both zero. Timer ticks reach blink(), which toggles the caret, and showing or moving
 * it starts that timer anew.
 */
#include "user/caret.h"

#include "gdi/device_context.h"
#include "kernel/session.h"
#include "user/window_regions.h"
#include "user/system_metrics.h"
#include "user/timers.h"
#include "user/window_manager.h"
#include "w16/api_gdi.h"
#include "w16/api_files.h"

namespace w16::user {

namespace {

constexpr DWORD kDstInvert = 0x00550009;
constexpr DWORD kPatInvert = 0x005A0049;
constexpr DWORD kSrcInvert = 0x00660046;
constexpr UINT kDefaultBlink = 530;

// A caret made from a bitmap takes the bitmap's size.
bool is_shape_bitmap(HBITMAP bitmap) {
    return bitmap > 1;
}

} // namespace

Caret::Caret(Session& session) : m_session(session) {
    // The window regions go after the caret, which they tell about the contexts they make.
    WindowRegions::of(session);
    WindowManager::of(session).add_observer(*this);
    // The profile call takes no session, so it is made only when this session is the current one;
    // otherwise m_blink keeps its initial 530.
    if (Session::current() == &session)
        m_blink = static_cast<UINT>(GetProfileInt("windows", "CursorBlinkRate", kDefaultBlink));
    if (m_blink == 0)
        m_blink = kDefaultBlink;
}

Caret::~Caret() {
    WindowManager::of(m_session).remove_observer(*this);
}

Caret& Caret::of(Session& session) {
    return session.component<Caret>();
}

std::optional<Rect> Caret::screen_rect() const {
    Window* window = find_window(m_session, m_hwnd);
    if (!window)
        return std::nullopt;
    // With the client area at (100, 50) on the screen and the caret at (8, 16), the rectangle
    // starts at (108, 66).
    Point origin = window->client_rect().origin();
    return Rect::from_size(origin.x + m_pos.x, origin.y + m_pos.y, m_width, m_height);
}

// Toggles the pixels and m_drawn together. If the window or its context cannot be had, both stay
// as they were.
void Caret::draw() {
    Window* window = find_window(m_session, m_hwnd);
    if (!window)
        return;
    HDC hdc = WindowRegions::of(m_session).platform_dc(*window);
    if (!hdc)
        return;
    short x = static_cast<short>(m_pos.x), y = static_cast<short>(m_pos.y);
    short width = static_cast<short>(m_width), height = static_cast<short>(m_height);
    if (is_shape_bitmap(m_bitmap)) {
        HDC memory = CreateCompatibleDC(hdc);
        HGDIOBJ old = memory ? SelectObject(memory, m_bitmap) : 0;
        if (old)
            BitBlt(hdc, x, y, width, height, memory, 0, 0, kSrcInvert);
        if (old)
            SelectObject(memory, old);
        if (memory)
            DeleteDC(memory);
    } else if (m_bitmap == 1) {
        HGDIOBJ old = SelectObject(hdc, GetStockObject(GRAY_BRUSH));
        PatBlt(hdc, x, y, width, height, kPatInvert);
        SelectObject(hdc, old);
    } else {
        PatBlt(hdc, x, y, width, height, kDstInvert);
    }
    gdi::delete_device_context(m_session, hdc);
    m_drawn = !m_drawn;
}

void Caret::turn_on() {
    if (!m_drawn && m_suspended == 0 && shown())
        draw();
}

void Caret::turn_off() {
    if (m_drawn)
        draw();
}

// The timer runs for a hidden caret too; blink() ignores its ticks until the caret is shown.
void Caret::restart_blink() {
    if (m_hwnd && find_window(m_session, m_hwnd))
        TimerTable::of(m_session).set_system(m_hwnd, kCaretTimerId, m_blink);
}

void Caret::create(HWND hwnd, HBITMAP bitmap, int width, int height) {
    // The old caret goes even when hwnd turns out to be no window, so such a call leaves the
    // session without a caret.
    destroy();
    if (!find_window(m_session, hwnd))
        return;
    m_hwnd = hwnd;
    m_bitmap = 0;
    m_width = width > 0 ? width : kBorder;
    m_height = height > 0 ? height : kBorder;
    BITMAP info{};
    if (is_shape_bitmap(bitmap) && GetObject(bitmap, sizeof info, &info) >= 10) {
        m_bitmap = bitmap;
        m_width = info.bmWidth;
        m_height = info.bmHeight;
    } else if (bitmap == 1) {
        m_bitmap = 1;
    }
    // One show() is needed before the new caret appears. m_suspended is left alone, as it counts
    // drawing still under way, whichever caret is there.
    m_hide_count = 1;
    m_drawn = false;
    m_pos = {};
    restart_blink();
}

void Caret::destroy() {
    turn_off();
    if (m_hwnd && find_window(m_session, m_hwnd))
        TimerTable::of(m_session).kill_system(m_hwnd, kCaretTimerId);
    m_hwnd = 0;
    m_bitmap = 0;
    m_drawn = false;
    m_hide_count = 1;
}

void Caret::hide(HWND hwnd) {
    if (!m_hwnd || (hwnd && hwnd != m_hwnd))
        return;
    // Hides add up: after two the count is 2, and it takes two show() calls to bring the caret
    // back. Only the step from 0 touches the screen.
    if (m_hide_count++ == 0)
        turn_off();
}

void Caret::show(HWND hwnd) {
    // A show() at count 0 is ignored, so surplus calls cannot be saved up against a later hide().
    if (!m_hwnd || (hwnd && hwnd != m_hwnd) || m_hide_count == 0)
        return;
    if (--m_hide_count == 0) {
        turn_on();
        restart_blink();
    }
}

void Caret::set_pos(Point pos) {
    if (!m_hwnd)
        return;
    turn_off();
    m_pos = pos;
    turn_on();
    restart_blink();
}

void Caret::set_blink_time(UINT ms) {
    m_blink = ms ? ms : kDefaultBlink;
    restart_blink();
}

void Caret::blink(HWND hwnd) {
    if (hwnd != m_hwnd || !shown() || m_suspended > 0)
        return;
    draw();
}

void Caret::suspend() {
    if (m_suspended++ == 0)
        turn_off();
}

void Caret::resume() {
    // Only the end of the outermost suspension acts: with two nested, the count goes 2, 1, 0 and
    // the caret returns at 0.
    if (m_suspended == 0 || --m_suspended > 0)
        return;
    if (shown()) {
        turn_on();
        restart_blink();
    }
}

void Caret::window_gone(Window& window) {
    if (m_hwnd != window.hwnd())
        return;
    // No turn_off() here, unlike destroy(): the window is going, so only the timer and the state
    // are cleared.
    TimerTable::of(m_session).kill_system(m_hwnd, kCaretTimerId);
    m_hwnd = 0;
    m_bitmap = 0;
    m_drawn = false;
    m_hide_count = 1;
}

CaretSuspension::CaretSuspension(Session& session) : m_caret(session.find_component<Caret>()) {
    if (m_caret)
        m_caret->suspend();
}

CaretSuspension::~CaretSuspension() {
    if (m_caret)
        m_caret->resume();
}

} // namespace w16::user

// The one caret of the session: a block (or a program's bitmap) inverted in its window's client
// area. It blinks at the system's blink rate on a platform timer of its window, so it blinks
// while its program waits for messages and stands still while the program is busy, as it always
// did; the clock is the session's, so a picture of the screen is reproducible.
//
// Drawing is an inversion, so the caret must be off whenever something draws where it stands:
// every device context whose area covers the caret turns it off while it lives (BeginPaint to
// EndPaint, GetDC to ReleaseDC) and on again after, drawn afresh on the new pixels. Showing it,
// moving it and getting it back after drawing turn it on at once and start its blink anew.
#pragma once

#include <optional>

#include "kernel/component_set.h"
#include "user/geometry.h"
#include "user/window_observer.h"
#include "w16/api_types.h"

namespace w16 {
class Session;
}

namespace w16::user {

class Caret final : public Component, public WindowObserver {
public:
    explicit Caret(Session& session);
    ~Caret() override;

    static Caret& of(Session& session);

    // A bitmap of 0 makes a solid block, 1 a grey one; any other bitmap gives the caret its
    // shape and size.
    void create(HWND hwnd, HBITMAP bitmap, int width, int height);
    void destroy();
    void hide(HWND hwnd);
    void show(HWND hwnd);
    void set_pos(Point pos);
    Point pos() const { return m_pos; }
    HWND window() const { return m_hwnd; }
    // Shown by its program (every HideCaret answered by a ShowCaret).
    bool shown() const { return m_hwnd && m_hide_count == 0; }
    // Inverted on the screen now.
    bool drawn() const { return m_drawn; }
    // Where it stands on the screen, while it has a window.
    std::optional<Rect> screen_rect() const;
    UINT blink_time() const { return m_blink; }
    void set_blink_time(UINT ms);

    // The timer's tick (WM_SYSTIMER for its window).
    void blink(HWND hwnd);
    // Drawing over the caret's place begins and ends: off meanwhile, on again after.
    void suspend();
    void resume();

    void window_gone(Window& window) override;

private:
    void draw();
    void turn_on();
    void turn_off();
    void restart_blink();

    Session& m_session;
    HWND m_hwnd = 0;
    HBITMAP m_bitmap = 0;
    int m_width = 0;
    int m_height = 0;
    Point m_pos;
    int m_hide_count = 1; // a new caret is hidden
    int m_suspended = 0;  // device contexts over the caret that are alive
    bool m_drawn = false;
    UINT m_blink = 530;
};

// Keeps the caret off for a scope where pixels move under it (ScrollWindow), whichever window it
// is in.
class CaretSuspension {
public:
    explicit CaretSuspension(Session& session);
    ~CaretSuspension();
    CaretSuspension(const CaretSuspension&) = delete;
    CaretSuspension& operator=(const CaretSuspension&) = delete;

private:
    Caret* m_caret;
};

// The identifier of the caret's blink timer among its window's platform timers.
constexpr UINT kCaretTimerId = 0xFFFF;

} // namespace w16::user

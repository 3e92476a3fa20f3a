// The person at the session, as the automation plays them: input as a person gives it (keys,
// chords, held keys, typed text, the mouse) and what a person sees of the window system (the
// windows, an icon's picture, the cursor, the clipboard's formats). Every input event goes into
// the system queue and the session then runs until idle; the clock is left to the caller. The
// menus and dialogs a person reads and answers are user::automation's (ui_automation.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/scheduler.h"
#include "user/geometry.h"
#include "user/input_queue.h"
#include "w16/api_types.h"

namespace w16 {
class Session;
}

namespace w16::user {

enum class WindowState { Hidden, Minimized, Normal };

struct WindowInfo {
    HWND hwnd = 0;
    std::string title;
    std::string class_name;
    Rect rect; // screen
    WindowState state = WindowState::Hidden;
    std::string task; // the owning task's name, empty for the system's
    HWND parent = 0;
    HWND owner = 0;
};

class SessionUser {
public:
    explicit SessionUser(Session& session) : m_session(session) {}

    RunOutcome key_down(uint8_t vk);
    RunOutcome key_up(uint8_t vk);
    RunOutcome key_press(uint8_t vk);
    // Presses the keys in order and releases them in reverse order (ctrl+shift+s).
    RunOutcome chord(const std::vector<uint8_t>& keys);
    // A held key: its key-down, `repeats` repeats (bit 30 set), its key-up.
    RunOutcome key_hold(uint8_t vk, int repeats);
    // The keys that type each character of the cp1252 text on a US keyboard, Shift for capitals
    // and shifted signs. False (and nothing typed) when a character has no key.
    bool type_text(std::string_view text);
    // The key (and whether Shift goes with it) that types `c`, or nothing.
    static std::optional<std::pair<uint8_t, bool>> key_for(char c);

    // Mouse positions are screen points.
    RunOutcome mouse_move(Point p);
    RunOutcome mouse_down(MouseButton button, Point p);
    RunOutcome mouse_up(MouseButton button, Point p);
    RunOutcome click(Point p, MouseButton button = MouseButton::Left);
    RunOutcome double_click(Point p);
    // Press at `from`, moves in `steps` steps, release at `to`.
    RunOutcome drag(Point from, Point to, int steps = 8, MouseButton button = MouseButton::Left);

    // Top-level windows in Z order, topmost first (with `children`, every window, depth first).
    std::vector<WindowInfo> windows(bool children = false) const;
    std::optional<WindowInfo> find_window(std::string_view title) const;
    // A minimized window's painted icon: 32x32 pixels as 0xRRGGBB, rows top first; empty when
    // the window is not a visible icon.
    std::vector<uint32_t> icon_pixels(HWND hwnd) const;
    // "arrow", "wait", "cross", "MODULE:NAME"; empty while the cursor is hidden.
    std::string cursor_name() const;
    std::vector<UINT> clipboard_formats() const;

private:
    RunOutcome settle();

    Session& m_session;
};

} // namespace w16::user

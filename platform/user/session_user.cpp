/*
 * Plays a person's part in a session: it queues key and mouse input, lets the scheduler run until
 * the programs have dealt with it, and reads back windows, icon pixels, the cursor and the
 * clipboard's formats. Gestures of several steps settle after each one and stop at the first
 * outcome that is not idle. The events still to come are then not sent, so a key or button may
 * stay down.
 */
#include "user/session_user.h"

#include "gdi/display.h"
#include "kernel/session.h"
#include "kernel/task.h"
#include "user/clipboard.h"
#include "user/cursors.h"
#include "user/window_manager.h"

namespace w16::user {

namespace {

// A character that is neither a letter nor a digit, with the key that types it and whether Shift
// must be held.
struct Sign {
    char c;
    uint8_t vk;
    bool shift;
};

// The shifted signs stand where a US keyboard has them, such as '@' on the 2 key.
constexpr Sign kSigns[] = {
    {' ', VK_SPACE, false},
    {'\n', VK_RETURN, false},
    {'\r', VK_RETURN, false},
    {'\t', VK_TAB, false},
    {'!', '1', true},
    {'@', '2', true},
    {'#', '3', true},
    {'$', '4', true},
    {'%', '5', true},
    {'^', '6', true},
    {'&', '7', true},
    {'*', '8', true},
    {'(', '9', true},
    {')', '0', true},
    {';', VK_OEM_1, false},
    {':', VK_OEM_1, true},
    {'=', VK_OEM_PLUS, false},
    {'+', VK_OEM_PLUS, true},
    {',', VK_OEM_COMMA, false},
    {'<', VK_OEM_COMMA, true},
    {'-', VK_OEM_MINUS, false},
    {'_', VK_OEM_MINUS, true},
    {'.', VK_OEM_PERIOD, false},
    {'>', VK_OEM_PERIOD, true},
    {'/', VK_OEM_2, false},
    {'?', VK_OEM_2, true},
    {'`', VK_OEM_3, false},
    {'~', VK_OEM_3, true},
    {'[', VK_OEM_4, false},
    {'{', VK_OEM_4, true},
    {'\\', VK_OEM_5, false},
    {'|', VK_OEM_5, true},
    {']', VK_OEM_6, false},
    {'}', VK_OEM_6, true},
    {'\'', VK_OEM_7, false},
    {'"', VK_OEM_7, true},
    {'\b', VK_BACK, false},
    {'\x1b', VK_ESCAPE, false},
};

} // namespace

RunOutcome SessionUser::settle() {
    return m_session.scheduler().run_until_idle();
}

RunOutcome SessionUser::key_down(uint8_t vk) {
    InputQueue::of(m_session).push_key(vk, true);
    return settle();
}

RunOutcome SessionUser::key_up(uint8_t vk) {
    InputQueue::of(m_session).push_key(vk, false);
    return settle();
}

RunOutcome SessionUser::key_press(uint8_t vk) {
    RunOutcome down = key_down(vk);
    if (!down.idle)
        return down;
    return key_up(vk);
}

// Keys go down in the given order and up in reverse, so a modifier listed first is held
// throughout: Shift and A give Shift down, A down, A up, Shift up.
RunOutcome SessionUser::chord(const std::vector<uint8_t>& keys) {
    for (uint8_t vk : keys)
        if (RunOutcome r = key_down(vk); !r.idle)
            return r;
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        if (RunOutcome r = key_up(*it); !r.idle)
            return r;
    return {};
}

RunOutcome SessionUser::key_hold(uint8_t vk, int repeats) {
    if (RunOutcome r = key_down(vk); !r.idle)
        return r;
    for (int i = 0; i < repeats; ++i) {
        // A further press with no release before it, as a held key repeats. With repeats at zero
        // or below, the key is just pressed and released.
        InputQueue::of(m_session).push_key(vk, true, true);
        if (RunOutcome r = settle(); !r.idle)
            return r;
    }
    return key_up(vk);
}

// Letter keys have the codes of the capitals, so 'a' (97) gives 65 without Shift and 'A' gives 65
// with it. A character with no key here gives nullopt.
std::optional<std::pair<uint8_t, bool>> SessionUser::key_for(char c) {
    if (c >= 'a' && c <= 'z')
        return std::make_pair(static_cast<uint8_t>(c - 32), false);
    if (c >= 'A' && c <= 'Z')
        return std::make_pair(static_cast<uint8_t>(c), true);
    if (c >= '0' && c <= '9')
        return std::make_pair(static_cast<uint8_t>(c), false);
    for (const Sign& sign : kSigns)
        if (sign.c == c)
            return std::make_pair(sign.vk, sign.shift);
    return std::nullopt;
}

bool SessionUser::type_text(std::string_view text) {
    // The whole text is checked before a key is sent, so one that cannot be typed in full leaves
    // the session untouched.
    for (char c : text)
        if (!key_for(c))
            return false;
    for (char c : text) {
        // The pass above has shown that key_for has a value for each character.
        auto [vk, shift] = *key_for(c);
        RunOutcome outcome = shift ? chord({VK_SHIFT, vk}) : key_press(vk);
        if (!outcome.idle)
            return false;
    }
    return true;
}

RunOutcome SessionUser::mouse_move(Point p) {
    InputQueue::of(m_session).push_mouse_move(p);
    return settle();
}

RunOutcome SessionUser::mouse_down(MouseButton button, Point p) {
    InputQueue::of(m_session).push_mouse_button(button, true, p);
    return settle();
}

RunOutcome SessionUser::mouse_up(MouseButton button, Point p) {
    InputQueue::of(m_session).push_mouse_button(button, false, p);
    return settle();
}

RunOutcome SessionUser::click(Point p, MouseButton button) {
    if (RunOutcome r = mouse_move(p); !r.idle)
        return r;
    if (RunOutcome r = mouse_down(button, p); !r.idle)
        return r;
    return mouse_up(button, p);
}

RunOutcome SessionUser::double_click(Point p) {
    // All four events at once, so that the second press is queued when the first release is
    // handled.
    InputQueue& input = InputQueue::of(m_session);
    input.push_mouse_move(p);
    input.push_mouse_button(MouseButton::Left, true, p);
    input.push_mouse_button(MouseButton::Left, false, p);
    input.push_mouse_button(MouseButton::Left, true, p);
    input.push_mouse_button(MouseButton::Left, false, p);
    return settle();
}

RunOutcome SessionUser::drag(Point from, Point to, int steps, MouseButton button) {
    if (RunOutcome r = mouse_move(from); !r.idle)
        return r;
    if (RunOutcome r = mouse_down(button, from); !r.idle)
        return r;
    // With zero steps the loop would not run, and the button would go up at the end point without
    // a move there first.
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing makes the last step land exactly on the end point: 0 to 10
        // in 4 steps gives 2, 5, 7, 10.
        Point p{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
        if (RunOutcome r = mouse_move(p); !r.idle)
            return r;
    }
    return mouse_up(button, to);
}

std::vector<WindowInfo> SessionUser::windows(bool children) const {
    std::vector<WindowInfo> out;
    WindowManager& manager = WindowManager::of(m_session);
    auto describe = [&](const Window& w) {
        WindowInfo info;
        info.hwnd = w.hwnd();
        info.title = w.text();
        info.class_name = w.window_class().name;
        info.rect = w.window_rect();
        // Hidden is tested first, so a minimized window that is not visible is reported as Hidden.
        info.state = !w.is_visible()    ? WindowState::Hidden
                     : w.is_minimized() ? WindowState::Minimized
                                        : WindowState::Normal;
        info.task = w.task() ? w.task()->name() : "";
        // The desktop is not reported as a parent: a window directly on it gets 0.
        info.parent = w.parent() && !w.parent()->is_desktop() ? w.parent()->hwnd() : 0;
        info.owner = w.owner() ? w.owner()->hwnd() : 0;
        return info;
    };
    // The lambda is handed itself as a parameter so that it can recurse. A window comes before its
    // children, and one being destroyed is left out with everything below it.
    auto visit = [&](auto& self, const Window& w) -> void {
        if (w.is_destroying())
            return;
        out.push_back(describe(w));
        if (children)
            for (const Window* child : w.children())
                self(self, *child);
    };
    for (const Window* w : manager.top_level_windows())
        visit(visit, *w);
    return out;
}

// The title must match in full, including case; among equal titles the first in the order of
// windows() is taken.
std::optional<WindowInfo> SessionUser::find_window(std::string_view title) const {
    for (const WindowInfo& info : windows())
        if (info.title == title)
            return info;
    return std::nullopt;
}

std::vector<uint32_t> SessionUser::icon_pixels(HWND hwnd) const {
    // Qualified because the member find_window, which searches by title, hides the namespace's
    // function.
    Window* window = user::find_window(m_session, hwnd);
    if (!window || !window->is_minimized() || !window->is_visible())
        return {};
    gdi::Display& display = m_session.component<gdi::Display>();
    const gdi::Surface& screen = display.surface();
    auto colors = display.colors();
    std::vector<uint32_t> pixels;
    pixels.reserve(32 * 32);
    // The pixels are read from the screen at the window's top left corner, so whatever is drawn
    // over the icon there is read too.
    Rect r = window->window_rect();
    for (int y = r.top; y < r.top + 32; ++y)
        for (int x = r.left; x < r.left + 32; ++x) {
            // Points off the screen still add a value, which keeps the result at 1024 entries, row
            // by row, with the entry for column x of row y at y * 32 + x.
            if (x < 0 || y < 0 || x >= screen.width() || y >= screen.height()) {
                pixels.push_back(0);
                continue;
            }
            uint32_t value = screen.get(x, y);
            if (screen.format() == gdi::PixelFormat::Rgb16) {
                value = gdi::rgb555_to_888(value);
            } else if (!colors.empty() && value < colors.size()) {
                // The palette entry is packed as 0xRRGGBB: red 255, green 128, blue 0 gives
                // 0xFF8000. A value beyond the palette, or one read with no palette, stays as it
                // is.
                const gdi::Rgb& c = colors[value];
                value = (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
            }
            pixels.push_back(value);
        }
    return pixels;
}

std::string SessionUser::cursor_name() const {
    return Cursors::of(m_session).current_name();
}

std::vector<UINT> SessionUser::clipboard_formats() const {
    return Clipboard::of(m_session).formats();
}

} // namespace w16::user

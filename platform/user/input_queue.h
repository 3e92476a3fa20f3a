// The system queue: mouse and keyboard events in time order, as the host or the automation puts
// them in. An event leaves the queue in the task that takes it (the focus window's for keys, the
// capture window's or the one under the pointer for the mouse), when that task asks for its next
// message; the keyboard hooks run there, before the key reaches the task's queue, and the key
// state that GetKeyState reads follows the events as they leave.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

#include "kernel/component_set.h"
#include "user/window.h"

namespace w16::user {

enum class InputKind : uint8_t { Key, MouseMove, MouseDown, MouseUp };
enum class MouseButton : uint8_t { None, Left, Right, Middle };

struct InputEvent {
    InputKind kind = InputKind::Key;
    uint8_t vk = 0;
    bool down = false;   // keys
    bool repeat = false; // a held key's repeat (bit 30 set)
    MouseButton button = MouseButton::None;
    Point pos; // the pointer when the event happened
    DWORD time = 0;
};

enum class TakeResult { None, Message, Swallowed, NoMatch };

class InputQueue final : public Component {
public:
    explicit InputQueue(Session& session);

    static InputQueue& of(Session& session);

    // The host and the automation put events in.
    void push_key(uint8_t vk, bool down, bool repeat = false);
    void push_mouse_move(Point pos);
    void push_mouse_button(MouseButton button, bool down, Point pos);
    bool empty() const { return m_events.empty(); }
    size_t size() const { return m_events.size(); }

    // The task that takes the event at the head of the queue; events that no window can take
    // are dropped here (their keys still change the key state).
    Task* head_task();
    // Turns the head event into the calling task's next message, when it passes the filter.
    TakeResult take(Task& task, MSG& msg, HWND filter, UINT first, UINT last, bool remove);

    short key_state(uint8_t vk) const; // GetKeyState: bit 0x8000 down, bit 1 toggled
    short async_key_state(uint8_t vk) const;
    void get_keyboard_state(BYTE* out) const;
    void set_keyboard_state(const BYTE* in);
    bool key_down(uint8_t vk) const { return (m_keys[vk] & 0x80) != 0; }
    // Whether the menu key (Alt or F10) released last went down and up with no other key or
    // button pressed meanwhile, counting the keys the system or a hook took: only such a press
    // selects the menu bar.
    bool menu_key_released_alone(uint8_t vk) const { return m_released_alone == vk; }
    Point cursor_pos() const { return m_cursor; }
    void set_cursor_pos(Point pos);
    void clip_cursor(std::optional<Rect> rect);
    std::optional<Rect> cursor_clip() const { return m_clip; }
    UINT double_click_time() const { return m_double_click_time; }
    void set_double_click_time(UINT ms) { m_double_click_time = ms ? ms : 500; }
    const std::deque<InputEvent>& events() const { return m_events; }
    // Counts every event put in: WaitMessage wakes only for what came after the last look.
    uint64_t generation() const { return m_generation; }
    bool swap_buttons(bool swap);
    WORD mouse_key_flags() const;

private:
    Window* key_target() const;
    Window* mouse_target(const InputEvent& event) const;
    TakeResult take_key(size_t index, MSG& msg, HWND filter, UINT first, UINT last, bool remove);
    TakeResult take_mouse(size_t index, MSG& msg, HWND filter, UINT first, UINT last, bool remove);
    void apply_key(const InputEvent& event);
    void apply_button(const InputEvent& event);
    Point clamp(Point pos) const;

    Session& m_session;
    std::deque<InputEvent> m_events;
    uint64_t m_generation = 0;
    std::array<uint8_t, 256> m_keys{};  // bit 0x80 down, bit 1 toggled (the synchronous state)
    std::array<uint8_t, 256> m_async{}; // as the events went in
    Point m_cursor{};
    std::optional<Rect> m_clip;
    UINT m_double_click_time = 500;
    uint8_t m_menu_key_alone = 0; // Alt or F10, down with nothing else pressed since
    uint8_t m_released_alone = 0;
    bool m_swapped = false;
    // The last button press that could start a double click.
    struct LastClick {
        MouseButton button = MouseButton::None;
        HWND hwnd = 0;
        int hit = 0;
        DWORD time = 0;
        Point pos;
        bool valid = false;
    } m_last_click;
};

// The keyboard's virtual keys, their scan codes and what TranslateMessage makes of them.
uint8_t scan_code_of(uint8_t vk);
bool is_extended_key(uint8_t vk);
// The character a US keyboard gives for a key with Shift (and Caps Lock) as given, 0 for none.
uint8_t character_of(uint8_t vk, bool shift, bool caps, bool ctrl);

} // namespace w16::user

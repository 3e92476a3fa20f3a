/*
 * Queues keyboard and mouse events for the whole session and turns them into window messages when
 * a task asks for them. The push methods add events and update the asynchronous state at once; the
 * taking side updates the synchronous state, m_keys, only as events leave the queue, so key state
 * matches the messages a program has seen. A request goes through take, which lets head_task
 * decide whose turn it is and then has take_key or take_mouse build the message. Both may run
 * program code on the way, through hooks or sent messages, so windows and queue positions can
 * change under them.
 */
#include "user/input_queue.h"

#include <cstdlib>

#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "kernel/task.h"
#include "user/clipboard.h"
#include "user/keyboard_hooks.h"
#include "user/menu_tracking.h"
#include "user/messenger.h"
#include "user/system_metrics.h"
#include "user/window_manager.h"

namespace w16::user {

namespace {

// Scan codes of the US keyboard by virtual key (0: none).
constexpr uint8_t kScanCodes[256] = {
    // 0x00
    0,
    0,
    0,
    0x46,
    0,
    0,
    0,
    0,
    0x0E,
    0x0F,
    0,
    0,
    0x4C,
    0x1C,
    0,
    0,
    // 0x10: Shift, Ctrl, Alt, Pause, Caps Lock, ..., Escape
    0x2A,
    0x1D,
    0x38,
    0x45,
    0x3A,
    0,
    0,
    0,
    0,
    0,
    0,
    0x01,
    0,
    0,
    0,
    0,
    // 0x20: Space, PgUp, PgDn, End, Home, Left, Up, Right, Down, Select, Print, Execute, PrtSc,
    // Insert, Delete, Help
    0x39,
    0x49,
    0x51,
    0x4F,
    0x47,
    0x4B,
    0x48,
    0x4D,
    0x50,
    0,
    0,
    0,
    0x37,
    0x52,
    0x53,
    0,
    // 0x30: digits
    0x0B,
    0x02,
    0x03,
    0x04,
    0x05,
    0x06,
    0x07,
    0x08,
    0x09,
    0x0A,
    0,
    0,
    0,
    0,
    0,
    0,
    // 0x40: letters A-O
    0,
    0x1E,
    0x30,
    0x2E,
    0x20,
    0x12,
    0x21,
    0x22,
    0x23,
    0x17,
    0x24,
    0x25,
    0x26,
    0x32,
    0x31,
    0x18,
    // 0x50: letters P-Z
    0x19,
    0x10,
    0x13,
    0x1F,
    0x14,
    0x16,
    0x2F,
    0x11,
    0x2D,
    0x15,
    0x2C,
    0,
    0,
    0,
    0,
    0,
    // 0x60: numeric keypad
    0x52,
    0x4F,
    0x50,
    0x51,
    0x4B,
    0x4C,
    0x4D,
    0x47,
    0x48,
    0x49,
    0x37,
    0x4E,
    0,
    0x4A,
    0x53,
    0x35,
    // 0x70: F1-F16
    0x3B,
    0x3C,
    0x3D,
    0x3E,
    0x3F,
    0x40,
    0x41,
    0x42,
    0x43,
    0x44,
    0x57,
    0x58,
    0,
    0,
    0,
    0,
    // 0x80
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    // 0x90: Num Lock, Scroll Lock
    0x45,
    0x46,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    // 0xA0
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    // 0xB0: ; = , - . /
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0x27,
    0x0D,
    0x33,
    0x0C,
    0x34,
    0x35,
    // 0xC0: `
    0x29,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    // 0xD0: [ \ ] '
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0x1A,
    0x2B,
    0x1B,
    0x28,
    0,
    // 0xE0
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    // 0xF0
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
};

// One punctuation key of the US layout, with its characters without and with Shift. Caps Lock has
// no say here, unlike with letters.
struct Punctuation {
    uint8_t vk;
    char plain;
    char shifted;
};

constexpr Punctuation kPunctuation[] = {
    {VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'},   {VK_OEM_COMMA, ',', '<'},
    {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
    {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},      {VK_OEM_5, '\\', '|'},
    {VK_OEM_6, ']', '}'},     {VK_OEM_7, '\'', '"'},
};

// The button's press message, from which take_mouse reaches the others by adding: WM_LBUTTONDOWN
// is 0x201, the release 0x202 and the double click 0x203.
int message_offset(MouseButton button) {
    switch (button) {
    case MouseButton::Left:
        return WM_LBUTTONDOWN;
    case MouseButton::Right:
        return WM_RBUTTONDOWN;
    case MouseButton::Middle:
        return WM_MBUTTONDOWN;
    default:
        return WM_MOUSEMOVE;
    }
}

// Virtual key under which a button's state is kept in both key tables. Zero means no button, and
// callers then leave the tables alone.
uint8_t button_vk(MouseButton button) {
    switch (button) {
    case MouseButton::Left:
        return VK_LBUTTON;
    case MouseButton::Right:
        return VK_RBUTTON;
    case MouseButton::Middle:
        return VK_MBUTTON;
    default:
        return 0;
    }
}

} // namespace

// The table has 256 entries and the index is a byte, so every key value is in range; 0 means the
// key has no scan code.
uint8_t scan_code_of(uint8_t vk) {
    return kScanCodes[vk];
}

// Keys for which take_key sets bit 24 of lParam. It lets a program tell, for instance, the arrow
// keys from the keypad keys that share their scan codes.
bool is_extended_key(uint8_t vk) {
    switch (vk) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
    case VK_SNAPSHOT:
    case VK_DIVIDE:
    case VK_NUMLOCK:
        return true;
    default:
        return false;
    }
}

// Translates a key with its modifiers into a character of the US layout, where 0 means none. It
// reads no queue state, so the caller must supply the modifiers that held when the key was
// pressed.
uint8_t character_of(uint8_t vk, bool shift, bool caps, bool ctrl) {
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl turns letters into control codes, whatever Shift and Caps Lock say: A gives 1 and Z
        // gives 26.
        if (ctrl)
            return static_cast<uint8_t>(vk - 'A' + 1);
        // Shift and Caps Lock cancel each other, so a capital needs exactly one of them. Small
        // letters lie 32 above the capitals: 0x41 becomes 0x61.
        bool upper = shift != caps;
        return upper ? vk : static_cast<uint8_t>(vk + 32);
    }
    if (vk >= '0' && vk <= '9') {
        if (ctrl)
            return 0;
        // Indexed by the digit, so the string starts with the character above 0: Shift+2 picks
        // index 2, which is '@'.
        static const char kShiftedDigits[] = ")!@#$%^&*(";
        return shift ? static_cast<uint8_t>(kShiftedDigits[vk - '0']) : vk;
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return static_cast<uint8_t>('0' + (vk - VK_NUMPAD0));
    switch (vk) {
    case VK_SPACE:
        return ' ';
    case VK_RETURN:
        return ctrl ? '\n' : '\r';
    case VK_BACK:
        return ctrl ? 0x7F : 0x08;
    case VK_TAB:
        return ctrl ? 0 : '\t';
    case VK_ESCAPE:
        return 0x1B;
    case VK_MULTIPLY:
        return '*';
    case VK_ADD:
        return '+';
    case VK_SUBTRACT:
        return '-';
    case VK_DECIMAL:
        return '.';
    case VK_DIVIDE:
        return '/';
    case VK_CANCEL:
        return ctrl ? 0x03 : 0;
    default:
        break;
    }
    for (const Punctuation& p : kPunctuation)
        if (p.vk == vk) {
            // With Ctrl only four combinations yield a character: the two brackets, the backslash,
            // and the minus key together with Shift. The rest give 0.
            if (ctrl) {
                if (vk == VK_OEM_4)
                    return 0x1B;
                if (vk == VK_OEM_5)
                    return 0x1C;
                if (vk == VK_OEM_6)
                    return 0x1D;
                if (vk == VK_OEM_MINUS && shift)
                    return 0x1F;
                return 0;
            }
            return static_cast<uint8_t>(shift ? p.shifted : p.plain);
        }
    return 0;
}

// In both tables bit 0x80 means held down and bit 1 means toggled. Num Lock is thus toggled but
// not held.
InputQueue::InputQueue(Session& session) : m_session(session) {
    m_keys[VK_NUMLOCK] = 1; // Num Lock starts on
    m_async[VK_NUMLOCK] = 1;
}

// Reaches the window manager first, since the queue's methods depend on it to find their targets.
InputQueue& InputQueue::of(Session& session) {
    WindowManager::of(session);
    return session.component<InputQueue>();
}

// Records a key as it arrives. The asynchronous table changes here, while m_keys waits until the
// event is taken, dropped or swallowed.
void InputQueue::push_key(uint8_t vk, bool down, bool repeat) {
    InputEvent event;
    event.kind = InputKind::Key;
    event.vk = vk;
    event.down = down;
    // A release is never marked as a repeat, whatever the caller passes.
    event.repeat = repeat && down;
    event.pos = m_cursor;
    event.time = m_session.scheduler().now();
    // The toggle bit flips only when the key was up, so auto-repeat leaves it alone. From 0x00, a
    // press gives 0x81, a release 0x01, the next press 0x80 and its release 0x00.
    if (down)
        m_async[vk] =
            static_cast<uint8_t>((m_async[vk] & 0x80 ? m_async[vk] : m_async[vk] ^ 1) | 0x80);
    else
        m_async[vk] &= 0x7F;
    m_events.push_back(event);
    // Grows with each pushed event and does not go back when events are taken, so it tells of new
    // input even if the queue's length is the same.
    ++m_generation;
}

Point InputQueue::clamp(Point pos) const {
    // Positions come as the host or the automation gives them (a drag may leave the screen);
    // only ClipCursor holds the pointer in.
    if (!m_clip || m_clip->empty())
        return pos;
    // Right and bottom lie outside the rectangle: a limit from 0 to 100 lets the pointer reach 99.
    // The empty case had to be ruled out above, because std::clamp needs a lower bound no greater
    // than the upper.
    Rect limit = *m_clip;
    pos.x = std::clamp(pos.x, limit.left, limit.right - 1);
    pos.y = std::clamp(pos.y, limit.top, limit.bottom - 1);
    return pos;
}

// The pointer's position changes at once, while the event keeps its own copy. A message taken
// later therefore carries the place where the mouse was at that moment.
void InputQueue::push_mouse_move(Point pos) {
    m_cursor = clamp(pos);
    InputEvent event;
    event.kind = InputKind::MouseMove;
    event.pos = m_cursor;
    event.time = m_session.scheduler().now();
    m_events.push_back(event);
    ++m_generation;
}

// Swapping is done on entry, so the state tables, the message and the double-click test all see
// the same, already exchanged button. Changing the setting does not alter events that are waiting.
void InputQueue::push_mouse_button(MouseButton button, bool down, Point pos) {
    if (m_swapped && button == MouseButton::Left)
        button = MouseButton::Right;
    else if (m_swapped && button == MouseButton::Right)
        button = MouseButton::Left;
    m_cursor = clamp(pos);
    InputEvent event;
    event.kind = down ? InputKind::MouseDown : InputKind::MouseUp;
    event.button = button;
    event.pos = m_cursor;
    event.time = m_session.scheduler().now();
    uint8_t vk = button_vk(button);
    if (vk) {
        if (down)
            m_async[vk] |= 0x80;
        else
            m_async[vk] &= 0x7F;
    }
    m_events.push_back(event);
    ++m_generation;
}

// Moves the pointer without queueing an event, so the call itself produces no mouse move message.
void InputQueue::set_cursor_pos(Point pos) {
    m_cursor = clamp(pos);
}

// The current position is clamped again, so a new limit holds from this moment. Without a
// rectangle the position stays as it is.
void InputQueue::clip_cursor(std::optional<Rect> rect) {
    m_clip = rect;
    m_cursor = clamp(m_cursor);
}

bool InputQueue::swap_buttons(bool swap) {
    bool was = m_swapped;
    m_swapped = swap;
    return was;
}

// Spreads the two state bits into the API's form: held goes to the top bit and toggled to the
// lowest. A stored 0x81 gives 0x8001, which is negative as a short.
short InputQueue::key_state(uint8_t vk) const {
    uint8_t state = m_keys[vk];
    return static_cast<short>((state & 0x80 ? 0x8000 : 0) | (state & 1));
}

// Reports only whether the key is held; the toggle bit kept in the table is not passed on.
short InputQueue::async_key_state(uint8_t vk) const {
    return static_cast<short>(m_async[vk] & 0x80 ? 0x8000 : 0);
}

void InputQueue::get_keyboard_state(BYTE* out) const {
    for (size_t i = 0; i < 256; ++i)
        out[i] = m_keys[i];
}

// Only the held and toggled bits are stored. The asynchronous table is untouched, so it goes on
// following the real input.
void InputQueue::set_keyboard_state(const BYTE* in) {
    for (size_t i = 0; i < 256; ++i)
        m_keys[i] = in[i] & 0x81;
}

// Built from m_keys, so it describes the buttons as of the last event applied. take_mouse
// therefore applies its own event before it asks.
WORD InputQueue::mouse_key_flags() const {
    WORD flags = 0;
    if (key_down(VK_LBUTTON))
        flags |= MK_LBUTTON;
    if (key_down(VK_RBUTTON))
        flags |= MK_RBUTTON;
    if (key_down(VK_MBUTTON))
        flags |= MK_MBUTTON;
    if (key_down(VK_SHIFT))
        flags |= MK_SHIFT;
    if (key_down(VK_CONTROL))
        flags |= MK_CONTROL;
    return flags;
}

// Brings the synchronous state up to date with one event, and keeps track of whether Alt or F10 is
// pressed and released with nothing in between. Alt down and up sets m_released_alone to VK_MENU;
// Alt down, F down, F up, Alt up sets it to 0.
void InputQueue::apply_key(const InputEvent& event) {
    uint8_t& state = m_keys[event.vk];
    bool menu_key = event.vk == VK_MENU || event.vk == VK_F10;
    if (event.down) {
        // The first press starts the watch and auto-repeat of the same key keeps it. Another key
        // going down ends it.
        if (menu_key && !(state & 0x80))
            m_menu_key_alone = event.vk;
        else if (!menu_key || m_menu_key_alone != event.vk)
            m_menu_key_alone = 0;
        // The flip must come before the held bit is set, as that bit tells a first press from a
        // repeat.
        if (!(state & 0x80))
            state ^= 1;
        state |= 0x80;
    } else {
        if (menu_key) {
            m_released_alone = m_menu_key_alone == event.vk ? event.vk : 0;
            m_menu_key_alone = 0;
        }
        state &= 0x7F;
    }
}

// Applies a press or release to the synchronous state. A mouse move changes nothing here.
void InputQueue::apply_button(const InputEvent& event) {
    uint8_t vk = button_vk(event.button);
    if (!vk)
        return;
    // A click while Alt is held means that Alt was not used alone, so its release will not count
    // as such.
    if (event.kind == InputKind::MouseDown)
        m_menu_key_alone = 0;
    if (event.kind == InputKind::MouseDown)
        m_keys[vk] |= 0x80;
    else if (event.kind == InputKind::MouseUp)
        m_keys[vk] &= 0x7F;
}

Window* InputQueue::key_target() const {
    WindowManager& manager = WindowManager::of(m_session);
    // While a menu is open its loop takes the keyboard, wherever the focus is: the menu's
    // windows hold the capture.
    if (menu_loop_active()) {
        if (Window* capture = manager.capture_window())
            return capture;
    }
    // Without a focus window the keys go to the active one, and take_key then sends them as system
    // key messages.
    if (Window* focus = manager.focus_window())
        return focus;
    return manager.active_window();
}

// A captured mouse goes to the capturing window wherever the pointer is; otherwise the window
// under the event's own position gets it.
Window* InputQueue::mouse_target(const InputEvent& event) const {
    WindowManager& manager = WindowManager::of(m_session);
    if (Window* capture = manager.capture_window())
        return capture;
    return manager.window_from_point(event.pos);
}

// Finds the task that the oldest event belongs to, or null once the queue is empty. Events without
// a taker are removed on the way, because one left at the front would block all later input.
Task* InputQueue::head_task() {
    while (!m_events.empty()) {
        const InputEvent& event = m_events.front();
        if (event.kind == InputKind::Key) {
            if (event.vk == VK_SNAPSHOT && event.down) {
                // Print Screen belongs to the system: the screen, or with Alt the active window,
                // goes to the clipboard, and no program sees the key going down.
                bool alt = key_down(VK_MENU);
                // The copy is needed because pop_front destroys the element that the reference
                // points to.
                InputEvent taken = event;
                m_events.pop_front();
                apply_key(taken);
                snapshot_to_clipboard(m_session, alt);
                continue;
            }
            Window* target = key_target();
            if (target && target->task())
                return target->task();
        } else {
            // Mouse input for a disabled top-level window is dropped, unless some window holds the
            // capture.
            Window* target = mouse_target(event);
            if (target && target->task() &&
                (target->top_level().is_enabled() || WindowManager::of(m_session).capture()))
                return target->task();
        }
        // Nobody takes it: it only changes the key and button state.
        InputEvent dropped = event;
        // Even a dropped event is applied, or a key released over no window would seem held for
        // good.
        m_events.pop_front();
        if (dropped.kind == InputKind::Key)
            apply_key(dropped);
        else
            apply_button(dropped);
    }
    return nullptr;
}

// Gives the task its next message. None means there is nothing for this task now, NoMatch that its
// events do not fit the filter, and Swallowed that an event was used up without yielding a
// message.
TakeResult InputQueue::take(Task& task, MSG& msg, HWND filter, UINT first, UINT last, bool remove) {
    if (m_events.empty() || head_task() != &task)
        return TakeResult::None;
    // Events the filter passes over stay queued; the ones after them that go to the same task
    // can still be taken (a loop that takes only mouse messages leaves the keys for later).
    for (size_t index = 0; index < m_events.size(); ++index) {
        const InputEvent& event = m_events[index];
        Window* target = event.kind == InputKind::Key ? key_target() : mouse_target(event);
        // The search stops at the first event meant for another task, so a task cannot reach past
        // input that is due to someone else.
        if (!target || target->task() != &task)
            return TakeResult::NoMatch;
        TakeResult result = event.kind == InputKind::Key
                                ? take_key(index, msg, filter, first, last, remove)
                                : take_mouse(index, msg, filter, first, last, remove);
        if (result != TakeResult::NoMatch)
            return result;
        if (!filter && first == 0 && last == 0)
            return result;
    }
    return TakeResult::NoMatch;
}

TakeResult InputQueue::take_key(size_t index, MSG& msg, HWND filter, UINT first, UINT last,
                                bool remove) {
    // A copy, since the hook called below may change the queue and leave a reference into it
    // dangling.
    InputEvent event = m_events[index];
    WindowManager& manager = WindowManager::of(m_session);
    Window* focus = manager.focus_window();
    Window* target = focus ? focus : manager.active_window();
    if (!target)
        return TakeResult::None;
    // The event has not been applied to m_keys yet, so for Alt and Ctrl themselves the event's own
    // direction counts.
    bool alt = event.vk == VK_MENU ? event.down : key_down(VK_MENU);
    bool ctrl = event.vk == VK_CONTROL ? event.down : key_down(VK_CONTROL);
    // Alt without Ctrl makes a system key, as do F10 and the lack of a focus window. Ctrl+Alt
    // stays an ordinary key. Alt is tested separately because on its release alt is already false,
    // yet WM_SYSKEYUP is due.
    bool sys = (alt && !ctrl) || event.vk == VK_F10 || (event.vk == VK_MENU && !ctrl) || !focus;
    UINT message =
        sys ? (event.down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (event.down ? WM_KEYDOWN : WM_KEYUP);
    if ((filter && target->hwnd() != filter) || !in_range(message, first, last))
        return TakeResult::NoMatch;

    // Tells whether the key was down before this event, which is true of every release.
    bool previous = event.down ? key_down(event.vk) || event.repeat : true;
    // Packs lParam: repeat count 1 in the low word and the scan code from bit 16. A first press of
    // the A key, scan code 0x1E, gives 0x001E0001; its release adds bits 30 and 31 and gives
    // 0xC01E0001.
    DWORD data = 1u | (static_cast<DWORD>(scan_code_of(event.vk)) << 16);
    if (is_extended_key(event.vk))
        data |= 1u << 24;
    if (alt)
        data |= 1u << 29;
    if (previous)
        data |= 1u << 30;
    if (!event.down)
        data |= 1u << 31;

    HookChains& hooks = HookChains::of(m_session);
    if (hooks.installed(WH_KEYBOARD)) {
        // The hook also runs when the caller is only peeking; HC_NOREMOVE tells it that the same
        // key may come by again.
        LRESULT swallow = hooks.call(WH_KEYBOARD, remove ? HC_ACTION : HC_NOREMOVE, event.vk,
                                     static_cast<LPARAM>(data));
        // The index may be stale after the hook has run, so time, key and kind are compared before
        // anything is erased. A swallowed key leaves the queue even on a peek.
        if (swallow) {
            // The hook took it: the key state still follows the keyboard.
            if (index < m_events.size() && m_events[index].time == event.time &&
                m_events[index].vk == event.vk && m_events[index].kind == InputKind::Key)
                m_events.erase(m_events.begin() + static_cast<long>(index));
            apply_key(event);
            return TakeResult::Swallowed;
        }
        // The hook may have moved the focus or ended the window.
        Window* again = manager.focus_window();
        if (!again)
            again = manager.active_window();
        if (!again)
            return TakeResult::None;
        target = again;
    }
    msg = MSG{};
    msg.hwnd = target->hwnd();
    msg.message = message;
    msg.wParam = event.vk;
    msg.lParam = static_cast<LPARAM>(data);
    msg.time = event.time;
    msg.pt = {static_cast<short>(event.pos.x), static_cast<short>(event.pos.y)};
    // A peek leaves both the queue and the key state alone, so that a later take can still produce
    // the key's message.
    if (remove) {
        m_events.erase(m_events.begin() + static_cast<long>(index));
        apply_key(event);
    }
    return TakeResult::Message;
}

// Finds the window and the part of it that was hit, picks the message and, when removing, first
// settles activation and the cursor's shape. With a capture, hit test, activation and WM_SETCURSOR
// are all left out.
TakeResult InputQueue::take_mouse(size_t index, MSG& msg, HWND filter, UINT first, UINT last,
                                  bool remove) {
    InputEvent event = m_events[index];
    WindowManager& manager = WindowManager::of(m_session);
    Window* capture = manager.capture_window();
    Window* window = capture ? capture : manager.window_from_point(event.pos);
    if (!window)
        return TakeResult::None;
    // The handle is kept beside the pointer because a sent message may destroy the window. After
    // such a call the pointer is looked up again from the handle.
    HWND hwnd = window->hwnd();
    int hit = HTCLIENT;
    LPARAM screen_pos =
        MAKELPARAM(static_cast<short>(event.pos.x), static_cast<short>(event.pos.y));
    if (!capture) {
        // A window that answers HTTRANSPARENT (a static text, a group box) lets the mouse
        // through to the window of the same task below it.
        std::vector<Window*> transparent;
        for (;;) {
            // The cut to a signed word lets the negative HTTRANSPARENT compare equal.
            hit = static_cast<short>(send_message(*window, WM_NCHITTEST, 0, screen_pos));
            if (!(window = find_window(m_session, hwnd)))
                return TakeResult::None;
            if (hit != HTTRANSPARENT)
                break;
            transparent.push_back(window);
            Window* below = manager.window_from_point(event.pos, transparent);
            // Transparency does not reach into another task's window. The search then ends with
            // HTNOWHERE, and the last transparent window keeps the event as a non-client one.
            if (!below || below->task() != window->task()) {
                hit = HTNOWHERE;
                break;
            }
            window = below;
            hwnd = below->hwnd();
        }
    }
    bool client = capture || hit == HTCLIENT;
    UINT message = static_cast<UINT>(message_offset(event.button));
    if (event.kind == InputKind::MouseMove)
        message = WM_MOUSEMOVE;
    else if (event.kind == InputKind::MouseUp)
        message += 1;
    bool double_click = false;
    if (event.kind == InputKind::MouseDown) {
        const LastClick& last_click = m_last_click;
        // In the client area only windows whose class has CS_DBLCLKS get double clicks; outside it
        // they come regardless of the class.
        bool allowed = !client || (window->window_class().style & CS_DBLCLKS);
        // A second press counts when button and window are the same, the time is within the limit,
        // and the pointer has moved at most half of kDoubleClickDistance either way on each axis.
        if (allowed && last_click.valid && last_click.button == event.button &&
            last_click.hwnd == hwnd && event.time - last_click.time <= m_double_click_time &&
            std::abs(event.pos.x - last_click.pos.x) <= kDoubleClickDistance / 2 &&
            std::abs(event.pos.y - last_click.pos.y) <= kDoubleClickDistance / 2) {
            double_click = true;
            message += 2;
        }
    }
    // The non-client messages lie in the same order as the client ones, so a shift is enough:
    // 0x201 - 0x200 + 0xA0 gives 0xA1, WM_NCLBUTTONDOWN.
    if (!client)
        message = message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    // Tested only now, since the filter must see the final number, after the double-click and
    // non-client changes.
    if ((filter && hwnd != filter) || !in_range(message, first, last))
        return TakeResult::NoMatch;

    // These messages go out only when the event is really taken; on a peek they would come once
    // for each look at the same event.
    if (remove && !capture) {
        if (event.kind == InputKind::MouseDown) {
            Window& top = window->top_level();
            if (manager.active() != top.hwnd() && !(top.ex_style() & WS_EX_TOPMOST)) {
                LRESULT answer =
                    send_message(*window, WM_MOUSEACTIVATE, top.hwnd(), MAKELPARAM(hit, message));
                Window* top_again = find_window(m_session, top.hwnd());
                // MA_NOACTIVATE leaves the active window as it is. The other answers activate the
                // top-level window, if it still exists.
                if (answer != MA_NOACTIVATE && top_again)
                    manager.activate(top_again, WA_CLICKACTIVE);
                // The click only served to activate: it gives no message, but the button state
                // still records the press.
                if (answer == MA_ACTIVATEANDEAT) {
                    if (index < m_events.size())
                        m_events.erase(m_events.begin() + static_cast<long>(index));
                    apply_button(event);
                    return TakeResult::Swallowed;
                }
            }
        }
        if (Window* w = find_window(m_session, hwnd))
            send_message(*w, WM_SETCURSOR, hwnd, MAKELPARAM(hit, message));
        // A window that vanished while handling the message can receive nothing, so the event is
        // used up and only the button state follows it.
        if (!(window = find_window(m_session, hwnd))) {
            if (index < m_events.size())
                m_events.erase(m_events.begin() + static_cast<long>(index));
            apply_button(event);
            return TakeResult::Swallowed;
        }
    }

    msg = MSG{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.time = event.time;
    msg.pt = {static_cast<short>(event.pos.x), static_cast<short>(event.pos.y)};
    // The client rectangle is measured on the screen here, so subtracting its corner gives client
    // coordinates: with left at 100, an event at x 90 gives -10.
    if (client) {
        // Client coordinates as signed words: negative left of and above the client area.
        int x = event.pos.x - window->client_rect().left;
        int y = event.pos.y - window->client_rect().top;
        msg.lParam = MAKELPARAM(static_cast<short>(x), static_cast<short>(y));
    } else {
        msg.wParam = static_cast<WPARAM>(hit);
        msg.lParam = screen_pos;
    }
    if (remove) {
        m_events.erase(m_events.begin() + static_cast<long>(index));
        apply_button(event);
        if (event.kind == InputKind::MouseDown) {
            // After a double click the record is cleared, so a third quick press starts again as a
            // single click. Each other press becomes the first half of a possible pair.
            if (double_click)
                m_last_click.valid = false;
            else
                m_last_click = {event.button, hwnd, hit, event.time, event.pos, true};
        }
    }
    // Read after the event has been applied, so a press includes its own button in the flags and a
    // release does not.
    if (client) {
        WORD flags = mouse_key_flags();
        // On a peek the state was not changed, so the flag of a left or right press is added by
        // hand.
        if (!remove) {
            uint8_t vk = button_vk(event.button);
            if (event.kind == InputKind::MouseDown && vk == VK_LBUTTON)
                flags |= MK_LBUTTON;
            if (event.kind == InputKind::MouseDown && vk == VK_RBUTTON)
                flags |= MK_RBUTTON;
        }
        msg.wParam = flags;
    }
    return TakeResult::Message;
}

} // namespace w16::user

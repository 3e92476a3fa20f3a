// The API's message functions.
#include "kernel/atom_table.h"
#include "kernel/session.h"
#include "kernel/task.h"
#include "user/input_queue.h"
#include "user/messenger.h"
#include "user/window_manager.h"
#include "w16/api_user.h"

using namespace w16;
using namespace w16::user;

namespace {

// Null means there is no current session. Callers test it first, which also makes their later uses
// of Session::current() valid.
Messenger* messenger() {
    Session* session = Session::current();
    return session ? &Messenger::of(*session) : nullptr;
}

} // namespace

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Messenger* m = messenger();
    if (!m)
        return 0;
    // A broadcast has many receivers and so no single result to return; the caller gets 0.
    if (hwnd == HWND_BROADCAST) {
        m->broadcast_send(message, wparam, lparam);
        return 0;
    }
    Window* w = find_window(*Session::current(), hwnd);
    if (!w)
        return 0;
    return m->send(*w, message, wparam, lparam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Messenger* m = messenger();
    if (!m)
        return FALSE;
    if (hwnd == HWND_BROADCAST)
        return m->broadcast_post(message, wparam, lparam) ? TRUE : FALSE;
    if (hwnd == 0) {
        // A message for no window goes to the caller's own queue, as PostAppMessage would.
        Task* self = Task::current();
        return self && m->post_to_task(*self, 0, message, wparam, lparam) ? TRUE : FALSE;
    }
    Window* w = find_window(*Session::current(), hwnd);
    // The desktop is refused for posting, although SendMessage accepts it.
    if (!w || w->is_desktop())
        return FALSE;
    return m->post(*w, message, wparam, lparam) ? TRUE : FALSE;
}

BOOL PostAppMessage(HTASK htask, UINT message, WPARAM wparam, LPARAM lparam) {
    Messenger* m = messenger();
    Session* session = Session::current();
    if (!m || !session)
        return FALSE;
    Task* task = session->handles().find_as<Task>(htask);
    if (!task)
        return FALSE;
    return m->post_to_task(*task, 0, message, wparam, lparam) ? TRUE : FALSE;
}

// FALSE stands for WM_QUIT and for bad arguments alike, so a plain message loop ends in both
// cases, for example when the window it filters on has been destroyed.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
    Messenger* m = messenger();
    if (!m || !msg || !Task::current())
        return FALSE;
    if (hwnd && !find_window(*Session::current(), hwnd))
        return FALSE;
    m->get(*msg, hwnd, first, last, Remove::Yes, Wait::Yes, YieldWhenEmpty::No);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT flags) {
    Messenger* m = messenger();
    if (!m || !msg || !Task::current())
        return FALSE;
    if (hwnd && !find_window(*Session::current(), hwnd))
        return FALSE;
    // Without PM_REMOVE the message stays queued and the next call can find it again. Without
    // PM_NOYIELD an empty queue lets other tasks run, which keeps a polling program from starving
    // them.
    bool found = m->get(*msg, hwnd, first, last, (flags & PM_REMOVE) ? Remove::Yes : Remove::No,
                        Wait::No, (flags & PM_NOYIELD) ? YieldWhenEmpty::No : YieldWhenEmpty::Yes);
    return found ? TRUE : FALSE;
}

void WaitMessage(void) {
    if (Messenger* m = messenger())
        m->wait_message();
}

BOOL TranslateMessage(const MSG* msg) {
    Session* session = Session::current();
    if (!msg || !session)
        return FALSE;
    bool sys = msg->message == WM_SYSKEYDOWN;
    // A key message someone posted with a value that is no virtual key (a hotkey's command)
    // makes no character.
    if ((msg->message != WM_KEYDOWN && !sys) || msg->wParam > 0xFF)
        return FALSE;
    InputQueue& input = InputQueue::of(*session);
    // The range test above has to come before this narrowing: a posted value of 0x141 would
    // otherwise turn into 0x41, the key A.
    uint8_t vk = static_cast<uint8_t>(msg->wParam);
    bool shift = input.key_down(VK_SHIFT);
    // The low bit of the key state is the toggle, so this asks whether Caps Lock is on and not
    // whether it is held.
    bool caps = (input.key_state(VK_CAPITAL) & 1) != 0;
    // Ctrl is dropped for system keys, so Ctrl+Alt+A is looked up as A without Ctrl.
    bool ctrl = input.key_down(VK_CONTROL) && !sys;
    uint8_t ch = character_of(vk, shift, caps, ctrl);
    if (!ch)
        return FALSE;
    Window* w = find_window(*session, msg->hwnd);
    if (!w)
        return FALSE;
    // The character comes right after the key, ahead of anything posted since.
    Task* task = w->task();
    if (!task)
        return FALSE;
    // This is the queue of the task that owns the window, which need not be the caller's.
    TaskQueue& queue = task->data<TaskQueue>();
    // The copy keeps the key's window, lParam, time and position; only the message and wParam
    // change. For an unshifted A key with Caps Lock off, WM_KEYDOWN with 0x41 becomes WM_CHAR with
    // 0x61.
    MSG made = *msg;
    made.message = sys ? WM_SYSCHAR : WM_CHAR;
    made.wParam = ch;
    queue.posted.push_front(made);
    return TRUE;
}

LONG DispatchMessage(const MSG* msg) {
    Messenger* m = messenger();
    if (!m || !msg)
        return 0;
    return static_cast<LONG>(m->dispatch(*msg));
}

void PostQuitMessage(short code) {
    Task* self = Task::current();
    if (!self)
        return;
    TaskQueue& queue = self->data<TaskQueue>();
    // Quitting is a flag on the queue and not a posted entry, so a second call before it is
    // consumed replaces the exit code and adds no second quit.
    queue.quit = true;
    queue.quit_code = code;
}

DWORD GetMessagePos(void) {
    Task* self = Task::current();
    // A task that has no message queue data reads as position 0.
    TaskQueue* queue = self ? self->find_data<TaskQueue>() : nullptr;
    return queue ? queue->message_pos : 0;
}

LONG GetMessageTime(void) {
    Task* self = Task::current();
    TaskQueue* queue = self ? self->find_data<TaskQueue>() : nullptr;
    return queue ? queue->message_time : 0;
}

BOOL InSendMessage(void) {
    Messenger* m = messenger();
    Task* self = Task::current();
    return m && self && m->in_send(*self) ? TRUE : FALSE;
}

// Gives the waiting sender its result before the window procedure returns, so a receiver can go on
// to something that yields, such as a dialog, without holding the sender up.
void ReplyMessage(LRESULT result) {
    Messenger* m = messenger();
    Task* self = Task::current();
    if (m && self)
        m->reply(*self, result);
}

BOOL GetInputState(void) {
    Messenger* m = messenger();
    Task* self = Task::current();
    return m && self && m->input_pending(*self) ? TRUE : FALSE;
}

UINT RegisterWindowMessage(LPCSTR name) {
    Session* session = Session::current();
    // The order matters: a small integer passed as a name is not a readable address, so it must be
    // ruled out before the first character is read.
    if (!session || !name || IS_INTRESOURCE(name) || !*name)
        return 0;
    // The atom table belongs to the session, so programs in it that register the same name get the
    // same message number.
    return session->component<AtomTable>().add(name);
}

/*
 * Carries messages between tasks that hand control to each other through the scheduler. A send
 * within one task is a plain call of the window procedure; a send to another task's window becomes
 * a shared record, listed as outgoing by the sender and incoming by the receiver. Two flags pass
 * control back and forth: the receiver sets done, then blocks until the sender sets acknowledged.
 * Retrieval loops over the task's sources and handles incoming sends on every pass, so tasks
 * waiting on each other still make progress. When a task ends, both flags are settled for it, so
 * that no partner waits for ever.
 */
#include "user/messenger.h"

#include <algorithm>
#include <exception>

#include "kernel/global_heap.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "kernel/task.h"
#include "user/input_queue.h"
#include "user/window_regions.h"
#include "user/timers.h"
#include "user/caret.h"
#include "user/window_manager.h"

namespace w16::user {

namespace {

// The global blocks a DDE message hands to its receiver, by where its lParam carries them.
void hand_over_dde_blocks(Session& session, UINT message, LPARAM lparam, Task* receiver) {
    WORD block = 0;
    // The handle is in the high word for WM_DDE_EXECUTE and in the low word for the other three: a
    // WM_DDE_DATA lParam of 0x00050123 names block 0x0123. Other messages transfer nothing.
    switch (message) {
    case WM_DDE_EXECUTE:
        block = HIWORD(lparam);
        break;
    case WM_DDE_DATA:
    case WM_DDE_POKE:
    case WM_DDE_ADVISE:
        block = LOWORD(lparam);
        break;
    default:
        return;
    }
    if (!block)
        return;
    GlobalHeap& heap = session.component<GlobalHeap>();
    GlobalBlock* found = heap.find(block);
    // A block without the share attribute keeps its owner.
    if (found && (found->attributes() & 0x2000 /* GMEM_DDESHARE */))
        heap.set_owner(block, receiver);
}

// Takes the message off the receiving stack however the procedure leaves; a task that ends
// inside it (FatalAppExit) answers its sender 0 on the way out.
struct ReceivingGuard {
    TaskQueue& queue;
    std::shared_ptr<SentMessage> record;
    // The count at entry is compared with the count at exit, so that only an exception leaving
    // this procedure counts, not one already in flight when the guard was made.
    int exceptions = std::uncaught_exceptions();
    ~ReceivingGuard() {
        // Nested guards have already removed their own entries by now, so the last one is this
        // record.
        queue.receiving.pop_back();
        if (std::uncaught_exceptions() > exceptions && !record->done) {
            record->result = 0;
            record->done = true;
        }
    }
};

// Pairs leave_call with enter_call even when the procedure throws. It holds the handle, not the
// Window, because the procedure may destroy the window.
struct CallGuard {
    WindowManager& manager;
    HWND hwnd;
    ~CallGuard() { manager.leave_call(hwnd); }
};

} // namespace

Messenger::Messenger(Session& session) : m_session(session) {
    WindowManager::of(session).add_observer(*this);
}

Messenger::~Messenger() {
    WindowManager::of(m_session).remove_observer(*this);
}

// The WindowManager is reached first because the Messenger's constructor and destructor both use
// it.
Messenger& Messenger::of(Session& session) {
    WindowManager::of(session);
    return session.component<Messenger>();
}

// A window without a procedure answers 0. The handle is copied before the call, and the Window is
// not touched after it.
LRESULT Messenger::call_procedure(Window& window, UINT message, WPARAM wparam, LPARAM lparam) {
    WNDPROCPTR proc = window.proc();
    if (!proc)
        return 0;
    HWND hwnd = window.hwnd();
    WindowManager& manager = WindowManager::of(m_session);
    manager.enter_call(hwnd);
    CallGuard guard{manager, hwnd};
    return proc(hwnd, message, wparam, lparam);
}

LRESULT Messenger::send(Window& window, UINT message, WPARAM wparam, LPARAM lparam) {
    Task* self = Task::current();
    Task* owner = window.task();
    // Without a current task, or for a window without one, there is nobody to switch to, so the
    // procedure runs right here.
    if (!self || !owner || owner == self)
        return call_procedure(window, message, wparam, lparam);

    // Shared ownership lets the record outlive its removal from either queue, since both tasks
    // still read its flags after that.
    auto record = std::make_shared<SentMessage>();
    record->hwnd = window.hwnd();
    record->message = message;
    record->wparam = wparam;
    record->lparam = lparam;
    record->sender = self;
    record->receiver = owner;
    owner->data<TaskQueue>().incoming.push_back(record);
    TaskQueue& mine = self->data<TaskQueue>();
    mine.outgoing.push_back(record);
    Scheduler& scheduler = m_session.scheduler();
    while (!record->done) {
        // A waiting sender still serves its own incoming messages. Otherwise two tasks sending to
        // each other, or a receiver that sends back from its procedure, would block for ever.
        if (!mine.incoming.empty()) {
            process_incoming(*self);
            continue;
        }
        scheduler.block([&] { return record->done || !mine.incoming.empty(); }, std::nullopt,
                        record->receiver);
    }
    // Releases the receiver, which is blocked in process_incoming or reply until this is set. If
    // the receiver ended without answering, the result is still its initial 0.
    record->acknowledged = true;
    std::erase(mine.outgoing, record);
    return record->result;
}

// Serves the sends oldest first, reading the queue again on each round because a procedure may
// wait and so run this method nested.
bool Messenger::process_incoming(Task& task) {
    TaskQueue& queue = task.data<TaskQueue>();
    bool any = false;
    while (!queue.incoming.empty()) {
        std::shared_ptr<SentMessage> record = queue.incoming.front();
        // Removed before the call, so that a nested run does not process the same message twice.
        queue.incoming.pop_front();
        any = true;
        LRESULT result = 0;
        {
            queue.receiving.push_back(record);
            ReceivingGuard guard{queue, record};
            // Looked up by handle because the window may have gone since the send; the sender then
            // gets 0.
            if (Window* window = find_window(m_session, record->hwnd))
                result = call_procedure(*window, record->message, record->wparam, record->lparam);
        }
        // If reply answered during the procedure, its value stands and the return value is
        // dropped: after a reply of 7, a return of 0 still gives the sender 7.
        if (!record->done) {
            record->result = result;
            record->done = true;
        }
        // Returning from the procedure returns to the sender at once, as SendMessage does.
        if (record->sender && !record->acknowledged)
            m_session.scheduler().block([record] { return record->acknowledged; }, std::nullopt,
                                        record->sender);
    }
    return any;
}

bool Messenger::in_send(Task& task) const {
    TaskQueue* queue = task.find_data<TaskQueue>();
    return queue && !queue->receiving.empty();
}

// Answers the innermost message being processed and lets its sender run on while the procedure is
// still active. A second reply to the same message does nothing, nor does a call outside any send.
void Messenger::reply(Task& task, LRESULT result) {
    TaskQueue* queue = task.find_data<TaskQueue>();
    if (!queue || queue->receiving.empty())
        return;
    std::shared_ptr<SentMessage> record = queue->receiving.back();
    if (record->done)
        return;
    record->result = result;
    record->done = true;
    if (record->sender)
        m_session.scheduler().block([record] { return record->acknowledged; }, std::nullopt,
                                    record->sender);
}

bool Messenger::post_to_task(Task& task, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (task.state() == TaskState::Finished)
        return false;
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wparam;
    msg.lParam = lparam;
    msg.time = m_session.scheduler().now();
    Point pos = InputQueue::of(m_session).cursor_pos();
    msg.pt = {static_cast<short>(pos.x), static_cast<short>(pos.y)};
    TaskQueue& queue = task.data<TaskQueue>();
    // Win16 queues held a fixed number of messages; this one is bounded only to stay sane.
    if (queue.posted.size() >= 65536)
        return false;
    queue.posted.push_back(msg);
    // Counts posts rather than queue length, so wait_message notices a new message even when
    // another was removed meanwhile.
    ++queue.posted_generation;
    // Only after the message is queued; a refused post leaves the block with its owner.
    if (message >= WM_DDE_FIRST && message <= WM_DDE_LAST)
        hand_over_dde_blocks(m_session, message, lparam, &task);
    return true;
}

bool Messenger::post(Window& window, UINT message, WPARAM wparam, LPARAM lparam) {
    // A window being destroyed takes no more posts except WM_QUIT.
    if (window.is_destroying() && message != WM_QUIT)
        return false;
    Task* task = window.task();
    if (!task)
        return false;
    return post_to_task(*task, window.hwnd(), message, wparam, lparam);
}

bool Messenger::broadcast_post(UINT message, WPARAM wparam, LPARAM lparam) {
    for (Window* w : WindowManager::of(m_session).top_level_windows())
        post(*w, message, wparam, lparam);
    return true;
}

void Messenger::broadcast_send(UINT message, WPARAM wparam, LPARAM lparam) {
    // Handles are collected first because each send can run code that creates or destroys windows;
    // a window that has gone by its turn is skipped.
    std::vector<HWND> targets;
    for (Window* w : WindowManager::of(m_session).top_level_windows())
        targets.push_back(w->hwnd());
    for (HWND hwnd : targets)
        if (Window* w = find_window(m_session, hwnd))
            send(*w, message, wparam, lparam);
}

// Takes the oldest match. Messages that the filter passes over stay queued in their order.
bool Messenger::take_posted(TaskQueue& queue, MSG& msg, HWND filter, UINT first, UINT last,
                            Remove remove) {
    for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
        if (filter && it->hwnd != filter)
            continue;
        if (!in_range(it->message, first, last))
            continue;
        msg = *it;
        if (remove == Remove::Yes)
            queue.posted.erase(it);
        return true;
    }
    return false;
}

void Messenger::finish(TaskQueue& queue, MSG& msg) {
    // These three can be made up on retrieval and then carry no position or time of their own, so
    // both are filled in here; a time already set is kept. The values are then stored in the queue
    // for the task to ask about later.
    if (msg.message == WM_PAINT || msg.message == WM_TIMER || msg.message == WM_QUIT) {
        Point pos = InputQueue::of(m_session).cursor_pos();
        msg.pt = {static_cast<short>(pos.x), static_cast<short>(pos.y)};
        if (!msg.time)
            msg.time = m_session.scheduler().now();
    }
    queue.message_pos = MAKELONG(msg.pt.x, msg.pt.y);
    queue.message_time = static_cast<LONG>(msg.time);
}

bool Messenger::get(MSG& msg, HWND filter, UINT first, UINT last, Remove remove, Wait wait,
                    YieldWhenEmpty yield_when_empty, const std::function<bool()>& stop) {
    Task* self = Task::current();
    if (!self || &self->session() != &m_session)
        return false;
    TaskQueue& queue = self->data<TaskQueue>();
    InputQueue& input = InputQueue::of(m_session);
    WindowRegions& regions = WindowRegions::of(m_session);
    TimerTable& timers = TimerTable::of(m_session);
    Scheduler& scheduler = m_session.scheduler();
    bool yielded = false;
    for (;;) {
        process_incoming(*self);
        // Tested after the incoming sends, since one of them may be what ends the modal loop.
        if (stop && stop())
            return false;
        // Taken before the sources are searched, so that anything arriving during the search still
        // counts as news to wait_message.
        TaskQueue::Seen snapshot{queue.posted_generation, input.generation(), regions.generation(),
                                 scheduler.now()};
        if (take_posted(queue, msg, filter, first, last, remove)) {
            finish(queue, msg);
            return true;
        }
        // Quit waits until no posted message matches, but the filter does not hold it back. A look
        // without removal leaves the flag set, so the next call reports it again.
        if (queue.quit) {
            msg = MSG{};
            msg.message = WM_QUIT;
            msg.wParam = static_cast<WPARAM>(queue.quit_code);
            if (remove == Remove::Yes)
                queue.quit = false;
            finish(queue, msg);
            return true;
        }
        bool swallowed = false;
        // Swallowed input is used up without giving the caller a message, so the next event is
        // tried until one is delivered or none fits.
        while (input.head_task() == self) {
            TakeResult taken = input.take(*self, msg, filter, first, last, remove == Remove::Yes);
            if (taken == TakeResult::Message) {
                finish(queue, msg);
                return true;
            }
            if (taken != TakeResult::Swallowed)
                break;
            swallowed = true;
        }
        // Handling swallowed input may have queued new messages, which must come before WM_PAINT.
        // Posted messages alone do not restart the loop: those the filter rejects would keep it
        // spinning.
        if (!queue.incoming.empty() || (swallowed && !queue.posted.empty()))
            continue;
        // Nothing is removed here, whatever the caller asked: the window is found again until its
        // region is validated.
        if (in_range(WM_PAINT, first, last))
            if (Window* w = regions.paint_candidate(*self, filter)) {
                msg = MSG{};
                msg.hwnd = w->hwnd();
                msg.message = WM_PAINT;
                finish(queue, msg);
                return true;
            }
        if (timers.take(*self, msg, filter, first, last, remove == Remove::Yes)) {
            finish(queue, msg);
            return true;
        }
        if (wait == Wait::No) {
            // Yields once at most, then searches everything again, because other tasks may have
            // queued something in the meantime.
            if (yield_when_empty == YieldWhenEmpty::Yes && !yielded) {
                yielded = true;
                scheduler.yield();
                continue;
            }
            // Nothing for this look: what is queued now is no news to WaitMessage any more.
            queue.seen = snapshot;
            return false;
        }
        auto wake = [&] {
            if (!queue.incoming.empty() || queue.quit)
                return true;
            if (stop && stop())
                return true;
            // Only posts that pass the filter count; waking for the others would find nothing to
            // return and block again at once.
            for (const MSG& m : queue.posted)
                if ((!filter || m.hwnd == filter) && in_range(m.message, first, last))
                    return true;
            if (input.head_task() == self)
                return true;
            if (in_range(WM_PAINT, first, last) && regions.paint_candidate(*self, filter))
                return true;
            return timers.due(*self, first, last);
        };
        // The next timer's due time limits the wait, as no other event would wake the task for it.
        scheduler.block(wake, timers.next_due(*self, scheduler.now()));
    }
}

void Messenger::wait_message() {
    Task* self = Task::current();
    if (!self || &self->session() != &m_session)
        return;
    TaskQueue& queue = self->data<TaskQueue>();
    InputQueue& input = InputQueue::of(m_session);
    WindowRegions& regions = WindowRegions::of(m_session);
    TimerTable& timers = TimerTable::of(m_session);
    // Only news wakes it: what the last look at the queue left there does not, so a loop that
    // takes only some messages (a mouse drag) waits instead of spinning over the rest.
    auto news = [&] {
        if (queue.quit)
            return true;
        // With 5 posts seen, a sixth is news while a message skipped at the last look is not. The
        // queue may also be empty despite a new count, because window_gone removes messages
        // without lowering it.
        if (queue.posted_generation != queue.seen.posted && !queue.posted.empty())
            return true;
        if (input.generation() != queue.seen.input && input.head_task() == self)
            return true;
        if (regions.generation() != queue.seen.paint && regions.paint_candidate(*self, 0))
            return true;
        return timers.due_since(*self, queue.seen.time);
    };
    for (;;) {
        // Having processed a sent message is reason enough to return, even with nothing new in the
        // queue.
        if (process_incoming(*self))
            return;
        if (news())
            return;
        m_session.scheduler().block([&] { return news() || !queue.incoming.empty(); },
                                    timers.next_due(*self, m_session.scheduler().now()));
    }
}

LRESULT Messenger::dispatch(const MSG& msg) {
    // The system's own timer only blinks the caret here and does not reach a window procedure.
    if (msg.message == kSystemTimerMessage) {
        if (msg.wParam == kCaretTimerId)
            if (Caret* caret = m_session.find_component<Caret>())
                caret->blink(msg.hwnd);
        return 0;
    }
    // A timer with a callback carries its address in lParam, and it is called in place of the
    // window procedure. It is skipped if its window has gone; a timer without a window still runs.
    if (msg.message == WM_TIMER && msg.lParam) {
        if (msg.hwnd && !find_window(m_session, msg.hwnd))
            return 0;
        auto proc = reinterpret_cast<TIMERPROCPTR>(msg.lParam);
        proc(msg.hwnd, WM_TIMER, msg.wParam, static_cast<DWORD>(m_session.scheduler().now()));
        return 0;
    }
    Window* window = find_window(m_session, msg.hwnd);
    if (!window)
        return 0;
    LRESULT result = call_procedure(*window, msg.message, msg.wParam, msg.lParam);
    if (msg.message == WM_PAINT)
        if (Window* still = find_window(m_session, msg.hwnd); still && still->needs_paint())
            // A procedure that leaves its window invalid would get WM_PAINT for ever.
            WindowRegions::of(m_session).validate(*still, nullptr);
    return result;
}

bool Messenger::input_pending(Task& task) const {
    return InputQueue::of(m_session).head_task() == &task;
}

// Settles every record that names the ending task. Senders waiting on it see done and resume, with
// 0 unless a reply was given; receivers waiting for its acknowledgement are released; and pointers
// to it are cleared so that no other task follows them later.
void Messenger::task_ended(Task& task) {
    TaskQueue* queue = task.find_data<TaskQueue>();
    if (!queue)
        return;
    for (auto& record : queue->incoming) {
        record->done = true;
        record->receiver = nullptr;
    }
    for (auto& record : queue->receiving) {
        record->done = true;
        record->receiver = nullptr;
    }
    for (auto& record : queue->outgoing) {
        record->acknowledged = true;
        record->sender = nullptr;
    }
    // The receiving list is left alone, because a ReceivingGuard still on the stack removes its
    // own entry and would otherwise pop from an empty vector.
    queue->incoming.clear();
    queue->outgoing.clear();
    queue->posted.clear();
    // Records this task sent and another is still processing must not name it any more.
    for (Task* other : m_session.scheduler().tasks()) {
        TaskQueue* q = other->find_data<TaskQueue>();
        if (!q || q == queue)
            continue;
        for (auto& record : q->incoming)
            if (record->sender == &task) {
                record->sender = nullptr;
                record->acknowledged = true;
            }
        for (auto& record : q->receiving)
            if (record->sender == &task) {
                record->sender = nullptr;
                record->acknowledged = true;
            }
        for (auto& record : q->outgoing)
            if (record->receiver == &task)
                record->receiver = nullptr;
    }
}

// Drops the posts for this window from every task's queue. Sends still pending need no removal:
// process_incoming fails to find the handle and answers 0.
void Messenger::window_gone(Window& window) {
    HWND hwnd = window.hwnd();
    for (Task* task : m_session.scheduler().tasks())
        if (TaskQueue* queue = task->find_data<TaskQueue>())
            std::erase_if(queue->posted, [&](const MSG& m) { return m.hwnd == hwnd; });
}

// The internal entry points that window.h declares.

LRESULT send_message(Window& window, UINT message, WPARAM wparam, LPARAM lparam) {
    return Messenger::of(window.session()).send(window, message, wparam, lparam);
}

LRESULT send_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* window = find_window(hwnd);
    return window ? send_message(*window, message, wparam, lparam) : 0;
}

bool post_message(Window& window, UINT message, WPARAM wparam, LPARAM lparam) {
    return Messenger::of(window.session()).post(window, message, wparam, lparam);
}

bool modal_get_message(MSG& msg, const std::function<bool()>& stop, HWND idle_owner,
                       WPARAM idle_code, HWND modal_window) {
    Session* session = Session::current();
    Task* self = Task::current();
    if (!session || !self)
        return false;
    Messenger& messenger = Messenger::of(*session);
    TaskQueue& queue = self->data<TaskQueue>();
    bool idle_sent = false;
    for (;;) {
        // The first look does not wait, so an empty queue is noticed and the owner can be told
        // before the task blocks.
        bool got = messenger.get(msg, 0, 0, 0, Remove::Yes, Wait::No, YieldWhenEmpty::No, stop);
        if (!got) {
            if (stop && stop())
                return false;
            if (idle_owner && !idle_sent) {
                // Set before the owner is looked up, so WM_ENTERIDLE goes out once per call at
                // most and a vanished owner cannot repeat the loop. The queue is then searched
                // again, as the owner may have posted something.
                idle_sent = true;
                if (Window* owner = find_window(*session, idle_owner))
                    send_message(*owner, WM_ENTERIDLE, idle_code,
                                 static_cast<LPARAM>(modal_window));
                continue;
            }
            got = messenger.get(msg, 0, 0, 0, Remove::Yes, Wait::Yes, YieldWhenEmpty::No, stop);
            if (!got)
                return false;
        }
        // Retrieving the message cleared the quit flag, so the flag and its code are put back
        // before the modal loop is told to end.
        if (msg.message == WM_QUIT) {
            // The outer loop still has to see it.
            queue.quit = true;
            queue.quit_code = static_cast<short>(msg.wParam);
            return false;
        }
        return true;
    }
}

} // namespace w16::user

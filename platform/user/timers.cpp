/*
 * Holds the session's timers, program and platform ones alike, in one list and turns those that
 * are due into messages. Setting a timer stores a due time on the session's clock; take picks the
 * task's most overdue match and, when removing, moves that time forward. No message is stored in
 * between, so a late timer still yields one message. The due-time queries tell the scheduler and
 * other callers where the clock has something to wait for.
 */
#include "user/timers.h"

#include <algorithm>

#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "user/messenger.h"
#include "user/window_manager.h"

namespace w16::user {

TimerTable::TimerTable(Session& session) : m_session(session) {
    session.scheduler().add_due_source([this](uint32_t after) { return next_due_after(after); });
    WindowManager::of(session).add_observer(*this);
}

TimerTable::~TimerTable() {
    WindowManager::of(m_session).remove_observer(*this);
}

// Asking for the window manager first has it created before this table, which registers with it on
// construction and calls it again on destruction.
TimerTable& TimerTable::of(Session& session) {
    WindowManager::of(session);
    return session.component<TimerTable>();
}

uint32_t TimerTable::now() const {
    return m_session.scheduler().now();
}

UINT TimerTable::set(HWND hwnd, UINT id, UINT interval, TIMERPROCPTR proc, Task& task) {
    if (hwnd) {
        Window* window = find_window(m_session, hwnd);
        if (!window)
            return 0;
        // A timer goes to the task that owns the window, whoever sets it.
        Task* owner = window->task() ? window->task() : &task;
        // Window, identifier and message together are the key. A match is changed in place and
        // keeps its order number, and a platform timer with the same identifier is left alone.
        for (Timer& timer : m_timers)
            if (timer.hwnd == hwnd && timer.id == id && timer.message == WM_TIMER) {
                timer.interval = interval;
                // An interval of 0 counts as 1, so the timer is not due again at the same clock
                // reading: set at 1000, it is due at 1001.
                timer.due = now() + std::max<uint32_t>(interval, 1);
                timer.proc = proc;
                timer.task = owner;
                return id ? id : 1;
            }
        m_timers.push_back({hwnd, id, owner, interval, now() + std::max<uint32_t>(interval, 1),
                            proc, m_next_order++, WM_TIMER});
        // Win16 answers the identifier for a window timer, but 0 is no success value.
        return id ? id : 1;
    }
    // A timer without a window gets an identifier of its own; its messages carry hwnd 0.
    UINT fresh = 0;
    // The counter can come round to identifiers still in use, so each candidate is checked against
    // the windowless timers of all tasks. 0 is skipped because it means failure, and the bound on
    // tries ends the search when nothing is free.
    for (int tries = 0; tries < 0x10000 && !fresh; ++tries) {
        UINT candidate = m_next_id++;
        if (m_next_id == 0)
            m_next_id = 1;
        if (candidate == 0)
            continue;
        bool used = std::any_of(m_timers.begin(), m_timers.end(),
                                [&](const Timer& t) { return t.hwnd == 0 && t.id == candidate; });
        if (!used)
            fresh = candidate;
    }
    if (!fresh)
        return 0;
    m_timers.push_back({0, fresh, &task, interval, now() + std::max<uint32_t>(interval, 1), proc,
                        m_next_order++, WM_TIMER});
    return fresh;
}

// A window's timer is found by window and identifier whichever task asks. Without a window the
// task must match as well, unless the caller passes null.
bool TimerTable::kill(HWND hwnd, UINT id, const Task* task) {
    auto it = std::find_if(m_timers.begin(), m_timers.end(), [&](const Timer& t) {
        return t.hwnd == hwnd && t.id == id && t.message == WM_TIMER &&
               (hwnd || !task || t.task == task);
    });
    if (it == m_timers.end())
        return false;
    m_timers.erase(it);
    return true;
}

void TimerTable::set_system(HWND hwnd, UINT id, UINT interval) {
    Window* window = find_window(m_session, hwnd);
    if (!window || !window->task())
        return;
    // Removing the old entry first keeps one platform timer per window and identifier, and
    // restarts its interval from now.
    kill_system(hwnd, id);
    m_timers.push_back({hwnd, id, window->task(), interval, now() + std::max<uint32_t>(interval, 1),
                        nullptr, m_next_order++, kSystemTimerMessage});
}

void TimerTable::kill_system(HWND hwnd, UINT id) {
    std::erase_if(m_timers, [&](const Timer& t) {
        return t.hwnd == hwnd && t.id == id && t.message == kSystemTimerMessage;
    });
}

bool TimerTable::has_system(HWND hwnd, UINT id) const {
    return std::any_of(m_timers.begin(), m_timers.end(), [&](const Timer& t) {
        return t.hwnd == hwnd && t.id == id && t.message == kSystemTimerMessage;
    });
}

bool TimerTable::take(Task& task, MSG& msg, HWND filter, UINT first, UINT last, bool remove) {
    Timer* best = nullptr;
    uint32_t t = now();
    for (Timer& timer : m_timers) {
        if (timer.task != &task || timer.due > t || !in_range(timer.message, first, last))
            continue;
        if (filter && timer.hwnd != filter)
            continue;
        // The earliest due time wins, and equal times go by order number, so the result does not
        // depend on positions in the list.
        if (!best || timer.due < best->due || (timer.due == best->due && timer.order < best->order))
            best = &timer;
    }
    if (!best)
        return false;
    msg.hwnd = best->hwnd;
    msg.message = best->message;
    msg.wParam = static_cast<WPARAM>(best->id);
    msg.lParam = reinterpret_cast<LPARAM>(best->proc);
    msg.time = t;
    // Counted from now rather than from the old due time, so missed intervals are dropped:
    // interval 100, due at 500 and taken at 730, is next due at 830. Without remove the timer
    // stays due and can be taken again.
    if (remove)
        best->due = t + std::max<uint32_t>(best->interval, 1);
    return true;
}

bool TimerTable::due(const Task& task, UINT first, UINT last) const {
    uint32_t t = now();
    return std::any_of(m_timers.begin(), m_timers.end(), [&](const Timer& timer) {
        return timer.task == &task && timer.due <= t && in_range(timer.message, first, last);
    });
}

// The answer may lie in the past when a timer is already due; the overload with `after` passes
// over such timers.
std::optional<uint32_t> TimerTable::next_due(const Task& task) const {
    std::optional<uint32_t> best;
    for (const Timer& timer : m_timers)
        if (timer.task == &task && (!best || timer.due < *best))
            best = timer.due;
    return best;
}

std::optional<uint32_t> TimerTable::next_due(const Task& task, uint32_t after) const {
    std::optional<uint32_t> best;
    for (const Timer& timer : m_timers)
        if (timer.task == &task && timer.due > after && (!best || timer.due < *best))
            best = timer.due;
    return best;
}

bool TimerTable::due_since(const Task& task, uint32_t after) const {
    uint32_t t = now();
    return std::any_of(m_timers.begin(), m_timers.end(), [&](const Timer& timer) {
        return timer.task == &task && timer.due <= t && timer.due > after;
    });
}

// Looks across all tasks, since this answers the scheduler, whose clock they share. A due time
// equal to `after` does not count, so the clock moves on from a stop it has reached.
std::optional<uint32_t> TimerTable::next_due_after(uint32_t after) const {
    std::optional<uint32_t> best;
    for (const Timer& timer : m_timers)
        if (timer.due > after && (!best || timer.due < *best))
            best = timer.due;
    return best;
}

// Drops program and platform timers alike, so no later message names a window that is gone.
void TimerTable::window_gone(Window& window) {
    HWND hwnd = window.hwnd();
    std::erase_if(m_timers, [&](const Timer& t) { return t.hwnd == hwnd; });
}

// Timers hold plain Task pointers, so this has to run before the task object goes away.
void TimerTable::task_ended(Task& task) {
    std::erase_if(m_timers, [&](const Timer& t) { return t.task == &task; });
}

} // namespace w16::user

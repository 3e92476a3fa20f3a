// Timers: each fires as WM_TIMER when it is due and its task's queue holds nothing else, at most
// one pending message per timer. The clock is the session's; timers are a due source of the
// scheduler, so advancing the clock stops at each of them. The platform's own timers (the caret's
// blink) fire as WM_SYSTIMER, which a program's KillTimer never touches and DispatchMessage hands
// to the platform rather than to the window procedure.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kernel/component_set.h"
#include "user/window.h"
#include "user/window_observer.h"

namespace w16::user {

constexpr UINT kSystemTimerMessage = 0x0118;

class TimerTable final : public Component, public WindowObserver {
public:
    explicit TimerTable(Session& session);
    ~TimerTable() override;

    static TimerTable& of(Session& session);

    // Re-arming an identifier restarts it. Answers the identifier (a new one for hwnd 0), 0 when
    // refused.
    UINT set(HWND hwnd, UINT id, UINT interval, TIMERPROCPTR proc, Task& task);
    bool kill(HWND hwnd, UINT id, const Task* task);
    // A platform timer of a window, delivered to the window's task as WM_SYSTIMER.
    void set_system(HWND hwnd, UINT id, UINT interval);
    void kill_system(HWND hwnd, UINT id);
    bool has_system(HWND hwnd, UINT id) const;
    // The due timer of the task that passes the filter and the message range, made into its
    // message; with remove, the timer starts its next interval.
    bool take(Task& task, MSG& msg, HWND filter, UINT first, UINT last, bool remove);
    bool due(const Task& task, UINT first, UINT last) const;
    std::optional<uint32_t> next_due(const Task& task) const;
    // The earliest due time of the task's timers that lies after `after`.
    std::optional<uint32_t> next_due(const Task& task, uint32_t after) const;
    // Whether one of the task's timers fell due after `after`.
    bool due_since(const Task& task, uint32_t after) const;
    std::optional<uint32_t> next_due_after(uint32_t after) const;

    void window_gone(Window& window) override;
    void task_ended(Task& task);
    size_t count() const { return m_timers.size(); }

private:
    struct Timer {
        HWND hwnd;
        UINT id;
        Task* task;
        uint32_t interval;
        uint32_t due;
        TIMERPROCPTR proc;
        uint64_t order;
        UINT message;
    };
    uint32_t now() const;

    Session& m_session;
    std::vector<Timer> m_timers;
    UINT m_next_id = 1;
    uint64_t m_next_order = 1;
};

} // namespace w16::user

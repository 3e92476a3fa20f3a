// The cooperative scheduler of a session, and its clock.
//
// Exactly one thread of the session runs at a time: the automation (the thread that owns the
// session: a test, the script runner, the desktop's loop) or one task. The automation gives the
// baton away only inside run_until_idle and advance; a task gives it away only in block and yield,
// which are what GetMessage, WaitMessage, PeekMessage, Yield, SendMessage to another task and the
// modal loops are built on. The next task is chosen in a fixed order from the state alone, so
// the order of execution is fully determined by the input.
//
// The clock is virtual: it moves only when the automation says so (advance, set_time). The
// desktop sets it to the real time before each run.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace w16 {

class Session;
class Task;

struct RunOutcome {
    bool idle = true;      // false: a task ran too long without waiting (the watchdog)
    std::string hung_task; // the name of that task
};

class Scheduler {
public:
    explicit Scheduler(Session& session);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Makes a task; it runs the first time the scheduler chooses it. Allowed from the automation
    // and from tasks.
    Task& create_task(std::string name, std::function<int()> body);

    // --- Called by a task (VERIFY otherwise) ---

    // Gives way until `wake` holds or the clock reaches `deadline` (if given), whichever comes
    // first; returns whether `wake` held. `wake` is evaluated with the baton held, from whichever
    // thread is choosing, so it may read any session state. `prefer` names a task to run next
    // when it can (SendMessage switches straight to the receiving task).
    bool block(std::function<bool()> wake, std::optional<uint32_t> deadline = std::nullopt,
               Task* prefer = nullptr);
    // Lets every other task that can run do so up to its next wait, then returns.
    void yield();
    // Ends the calling task at once: its thread unwinds to its entry, its exit hooks run.
    [[noreturn]] void exit_current_task(int exit_code);

    // --- Called by the automation (VERIFY otherwise) ---

    // Runs tasks until none can run. Stops early, with the task's name, if one task holds the
    // baton for more than the watchdog's limit of host time without waiting.
    RunOutcome run_until_idle();
    // Moves the clock forward by `ms`, stopping at every due time in between (timers, deadlines,
    // other due sources) to run until idle there.
    RunOutcome advance(uint32_t ms);
    // Sets the clock (the desktop's real time); it never moves backwards.
    void set_time(uint32_t ms);

    uint32_t now() const { return m_now; }

    // A subsystem's due times (its timers): the source answers the earliest one strictly after
    // the time it is given, or nothing. Asked when the clock advances.
    void add_due_source(std::function<std::optional<uint32_t>(uint32_t after)> source);
    // Runs on a task's own thread as it ends, newest hook first: the subsystems free what the
    // task owned there.
    void add_exit_hook(std::function<void(Task&)> hook);

    // Every task that has not finished, in order of creation.
    std::vector<Task*> tasks() const;
    Task* find_task(const std::string& name) const;

    void set_watchdog_limit(std::chrono::milliseconds limit) { m_watchdog = limit; }

    // Ends every task (they unwind from their waits); the session calls it before it goes.
    void shutdown();

private:
    bool can_run(const Task& task) const;
    Task* choose_next(const Task* after, Task* prefer) const;
    void hand_baton(std::unique_lock<std::mutex>& lock, Task* to);
    void wait_for_baton(std::unique_lock<std::mutex>& lock, Task& self);
    void task_main(Task& task);
    void reap_finished();
    std::optional<uint32_t> next_due_time(uint32_t after) const;
    Task* self_or_die() const;

    Session& m_session;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    Task* m_holder = nullptr; // null: the automation holds the baton
    bool m_automation_waiting = false;
    std::chrono::steady_clock::time_point m_last_handoff;
    std::chrono::milliseconds m_watchdog{10000};
    uint32_t m_now = 0;
    uint32_t m_next_sequence = 1;
    std::vector<Task*> m_tasks;                   // live tasks in creation order
    std::vector<std::unique_ptr<Task>> m_zombies; // finished, thread not yet joined
    std::vector<std::function<std::optional<uint32_t>(uint32_t)>> m_due_sources;
    std::vector<std::function<void(Task&)>> m_exit_hooks;
    bool m_shutting_down = false;
    bool m_hung = false;
};

} // namespace w16

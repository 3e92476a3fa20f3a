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

// What a run of the tasks came to. When a task has held the baton past the watchdog's limit of
// its own processor time, the run returns with its name while the task still runs: the caller
// decides whether it is busy (run again later, which waits for it once more) or hung (leave the
// process, or end the session, which waits for the task to reach a wait point).
struct RunOutcome {
    bool idle = true;      // false: the watchdog named a task that has not waited since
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

    // Called by a task only (VERIFY otherwise).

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

    // Called by the automation only (VERIFY otherwise).

    // Runs tasks until none can run. Stops early, with the task's name, if one task uses more
    // than the watchdog's limit of processor time without waiting: its thread's own time, which
    // a loaded machine does not inflate. Called again while that task still runs, it waits for
    // it again, and the run goes on once the task waits.
    RunOutcome run_until_idle();
    // Moves the clock forward by `ms`, stopping at every due time in between (timers, deadlines,
    // other due sources) to run until idle there.
    RunOutcome advance(uint32_t ms);
    // Sets the clock (the desktop's real time); it never moves backwards.
    void set_time(uint32_t ms);

    uint32_t now() const { return m_now; }
    // The earliest time strictly after `after` at which something is due (a timer, a task's
    // deadline, another due source), or nothing: until then only input can wake a task, so a
    // host loop may rest.
    std::optional<uint32_t> next_due_time(uint32_t after) const;
    // How many times the baton changed hands: unchanged over a run means no task ran in it.
    uint64_t handoffs() const;

    // A subsystem's due times (its timers): the source answers the earliest one strictly after
    // the time it is given, or nothing. Asked when the clock advances.
    void add_due_source(std::function<std::optional<uint32_t>(uint32_t after)> source);
    // Runs on a task's own thread as it ends, newest hook first: the subsystems free what the
    // task owned there.
    void add_exit_hook(std::function<void(Task&)> hook);
    // Runs on a task's own thread each time it is about to wait or yield, before it gives the
    // baton away: the subsystems finish there what the task did since it last waited.
    void add_wait_hook(std::function<void(Task&)> hook);

    // Every task that has not finished, in order of creation.
    std::vector<Task*> tasks() const;

    void set_watchdog_limit(std::chrono::milliseconds limit) { m_watchdog = limit; }

    // The task the watchdog named, while it still holds the baton: the session cannot be ended
    // without waiting for it to reach a wait point. Empty otherwise.
    std::string busy_task() const;

    // Ends every task (they unwind from their waits); the session calls it before it goes. A task
    // the watchdog named is waited for, however long it runs, since its thread uses the session:
    // a caller that cannot wait leaves the process without ending the session.
    void shutdown();

private:
    bool can_run(const Task& task) const;
    Task* choose_next(const Task* after, Task* prefer) const;
    void hand_baton(std::unique_lock<std::mutex>& lock, Task* to);
    void wait_for_baton(std::unique_lock<std::mutex>& lock, Task& self);
    bool wait_for_automation(std::unique_lock<std::mutex>& lock, std::string& hung);
    bool past_watchdog(Task& holder);
    void task_main(Task& task);
    void reap_finished();
    Task* self_or_die() const;
    void run_wait_hooks(Task& self);

    Session& m_session;
    mutable std::mutex m_mutex;
    // Only the thread that gets the baton is woken: each task waits on its own condition, the
    // automation on this one.
    std::condition_variable m_automation_turn;
    Task* m_holder = nullptr; // null: the automation holds the baton
    uint64_t m_handoffs = 0;  // counts every change of holder
    // The holder and handoff the watchdog last measured, with the holder's processor time then.
    uint64_t m_measured_handoff = ~uint64_t{0};
    std::chrono::nanoseconds m_measured_since{0};
    std::chrono::milliseconds m_watchdog{10000};
    uint32_t m_now = 0;
    uint32_t m_next_sequence = 1;
    std::vector<Task*> m_tasks;                   // live tasks in creation order
    std::vector<std::unique_ptr<Task>> m_zombies; // finished, thread not yet joined
    std::vector<std::function<std::optional<uint32_t>(uint32_t)>> m_due_sources;
    std::vector<std::function<void(Task&)>> m_exit_hooks;
    std::vector<std::function<void(Task&)>> m_wait_hooks;
    bool m_shutting_down = false;
    bool m_hung = false; // the watchdog named the holder, which has not waited since
};

} // namespace w16

/*
 * Runs each task on a thread of its own but lets one at a time go on, the one that holds the
 * baton. m_holder names the holder, with null for the automation, and changes under m_mutex.
 * run_until_idle hands the baton to a task; tasks pass it on in block, in yield and at their end,
 * and it comes back once none can run. Deadlines are measured on a clock that advance and set_time
 * move, not on the host's time. A finished task waits as a zombie until the automation joins its
 * thread.
 */
#include "kernel/scheduler.h"

#include <algorithm>
#include <cstdio>

#include <pthread.h>

#include "kernel/session.h"
#include "kernel/task.h"
#include "kernel/verify.h"

namespace w16 {

namespace {
// Set by task_main on the task's own thread, so it stays null on the automation's.
thread_local Task* t_task = nullptr;
} // namespace

Task::Task(Session& session, std::string name, std::function<int()> body)
    : m_session(session), m_name(std::move(name)), m_body(std::move(body)) {}

// A std::thread destroyed while joinable ends the process, hence the join. A task must therefore
// not be destroyed on its own thread.
Task::~Task() {
    if (m_thread.joinable())
        m_thread.join();
}

Task* Task::current() {
    return t_task;
}

Scheduler::Scheduler(Session& session) : m_session(session) {}

Scheduler::~Scheduler() {
    shutdown();
}

Task& Scheduler::create_task(std::string name, std::function<int()> body) {
    auto made = std::make_unique<Task>(m_session, std::move(name), std::move(body));
    Task& task = *made;
    task.m_sequence = m_next_sequence++;
    uint16_t handle = m_session.handles().add(std::move(made));
    VERIFY(handle != 0);
    {
        // Listed before its thread starts, because task_main expects to find the task in the list
        // and the handle table.
        std::unique_lock lock(m_mutex);
        m_tasks.push_back(&task);
    }
    // The thread stops at once in wait_for_baton, so the body does not begin until a handoff
    // chooses this task.
    task.m_thread = std::thread([this, &task] { task_main(task); });
    task.m_has_cpu_clock =
        pthread_getcpuclockid(task.m_thread.native_handle(), &task.m_cpu_clock) == 0;
    return task;
}

Task* Scheduler::self_or_die() const {
    Task* self = Task::current();
    VERIFY(self && &self->session() == &m_session);
    return self;
}

bool Scheduler::can_run(const Task& task) const {
    switch (task.m_state) {
    case TaskState::Ready:
        return true;
    case TaskState::Blocked:
        // A task told to end can run whatever it waits for, so that it wakes and unwinds.
        if (task.m_kill)
            return true;
        if (task.m_deadline >= 0 && m_now >= task.m_deadline)
            return true;
        // The test runs on the thread that is choosing, with m_mutex held, so it must not call
        // anything that takes that mutex.
        return task.m_wake && task.m_wake();
    default:
        return false;
    }
}

// Goes round the list from the place behind `after`: with tasks A, B, C and `after` B, the order
// is C, A, B. m_mutex must be held. Null means that no task can go on and the baton belongs to the
// automation.
Task* Scheduler::choose_next(const Task* after, Task* prefer) const {
    if (prefer && prefer->m_state != TaskState::Finished && can_run(*prefer))
        return prefer;
    size_t count = m_tasks.size();
    if (count == 0)
        return nullptr;
    size_t start = 0;
    if (after) {
        auto it = std::find(m_tasks.begin(), m_tasks.end(), after);
        if (it != m_tasks.end())
            start = static_cast<size_t>(it - m_tasks.begin()) + 1;
    }
    for (size_t i = 0; i < count; ++i) {
        Task* task = m_tasks[(start + i) % count];
        if (can_run(*task))
            return task;
    }
    // Yielded tasks come second, so one that yields in a loop does not keep others that can run
    // from their turn.
    for (size_t i = 0; i < count; ++i) {
        Task* task = m_tasks[(start + i) % count];
        if (task->m_state == TaskState::Yielded)
            return task;
    }
    return nullptr;
}

// The unused lock parameter shows that the caller must hold m_mutex. The count of handoffs lets
// the watchdog tell a new turn from a continued one.
void Scheduler::hand_baton(std::unique_lock<std::mutex>&, Task* to) {
    m_holder = to;
    ++m_handoffs;
    if (to) {
        to->m_state = TaskState::Running;
        to->m_turn.notify_one();
    } else {
        m_automation_turn.notify_one();
    }
}

void Scheduler::wait_for_baton(std::unique_lock<std::mutex>& lock, Task& self) {
    // The condition covers spurious wakeups and a handoff made before this thread began to wait.
    self.m_turn.wait(lock, [&] { return m_holder == &self; });
}

// The watchdog measures from the first look after a handoff, so it misses at most one interval
// of the holder's time, and needs nothing of the handoff itself.
bool Scheduler::past_watchdog(Task& holder) {
    // This is the thread's CPU time, so time a holder spends asleep in the host does not count
    // against it.
    timespec used{};
    if (!holder.m_has_cpu_clock || clock_gettime(holder.m_cpu_clock, &used) != 0)
        return false;
    auto time = std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
    if (m_measured_handoff != m_handoffs) {
        m_measured_handoff = m_handoffs;
        m_measured_since = time;
        return false;
    }
    return time - m_measured_since > m_watchdog;
}

// Looks at the watchdog whenever 50 ms pass without a signal. After false, the named task is still
// running and still holds the baton.
bool Scheduler::wait_for_automation(std::unique_lock<std::mutex>& lock, std::string& hung) {
    while (m_holder != nullptr) {
        if (m_automation_turn.wait_for(lock, std::chrono::milliseconds(50)) ==
                std::cv_status::timeout &&
            m_holder != nullptr && past_watchdog(*m_holder)) {
            hung = m_holder->name();
            return false;
        }
    }
    return true;
}

void Scheduler::task_main(Task& task) {
    {
        std::unique_lock lock(m_mutex);
        wait_for_baton(lock, task);
    }
    t_task = &task;
    detail::set_thread_session(&m_session);

    int exit_code = 0;
    // A task killed before its first turn skips its body but still goes through the exit hooks and
    // the steps below.
    if (!task.m_kill) {
        try {
            exit_code = task.m_body();
        } catch (const TaskUnwind& unwind) {
            exit_code = unwind.exit_code;
        }
    }
    // A hook may make a component that registers a hook of its own: walk a copy.
    std::vector<std::function<void(Task&)>> hooks = m_exit_hooks;
    // The last hook registered runs first. Each has its own try, so one that unwinds, as a wait
    // does in a killed task, does not keep the rest from running.
    for (auto hook = hooks.rbegin(); hook != hooks.rend(); ++hook) {
        try {
            (*hook)(task);
        } catch (const TaskUnwind&) {
        }
    }
    // Cleared after the hooks, which can still use it.
    task.m_data.clear();
    task.m_exit_code = exit_code;

    std::unique_lock lock(m_mutex);
    task.m_state = TaskState::Finished;
    auto it = std::find(m_tasks.begin(), m_tasks.end(), &task);
    VERIFY(it != m_tasks.end());
    size_t index = static_cast<size_t>(it - m_tasks.begin());
    m_tasks.erase(it);
    // Ownership moves from the handle table to m_zombies, because destroying the task here would
    // make this thread join itself.
    std::unique_ptr<HandleObject> owned = m_session.handles().take(task.handle());
    VERIFY(owned.get() == &task);
    owned.release();
    m_zombies.emplace_back(&task);

    // Round robin goes on from the place the finished task held.
    Task* next = nullptr;
    // With A, B, C and B finished, the search starts behind A and so tries C first. When the first
    // task finishes, starting behind the last one wraps round to the new first.
    if (!m_tasks.empty())
        next = choose_next(index > 0 ? m_tasks[index - 1] : m_tasks.back(), nullptr);
    hand_baton(lock, next);
    // The lock is held until the function returns, so the next holder cannot go on before this
    // thread has let go of the session.
    t_task = nullptr;
    detail::set_thread_session(nullptr);
}

void Scheduler::run_wait_hooks(Task& self) {
    // By index: a hook may add another.
    for (size_t i = 0; i < m_wait_hooks.size(); ++i)
        m_wait_hooks[i](self);
}

// Answers true when the condition holds and false when the deadline came first. A condition
// already met or a deadline already reached returns without giving up the baton.
bool Scheduler::block(std::function<bool()> wake, std::optional<uint32_t> deadline, Task* prefer) {
    Task* self = self_or_die();
    // Hooks run before m_mutex is taken, so they may call scheduler functions that take it.
    run_wait_hooks(*self);
    std::unique_lock lock(m_mutex);
    if (self->m_kill)
        throw TaskUnwind{0};
    if (wake && wake())
        return true;
    if (deadline && m_now >= *deadline)
        return false;
    self->m_wake = std::move(wake);
    self->m_deadline = deadline ? static_cast<int64_t>(*deadline) : -1;
    self->m_state = TaskState::Blocked;
    hand_baton(lock, choose_next(self, prefer));
    wait_for_baton(lock, *self);
    // Asked again, because the deadline or a kill may have brought this turn, or another task may
    // have undone the condition since. If the deadline has passed and the condition holds too, the
    // answer is true.
    bool woke = self->m_wake && self->m_wake();
    self->m_wake = nullptr;
    self->m_deadline = -1;
    if (self->m_kill)
        throw TaskUnwind{0};
    return woke;
}

void Scheduler::yield() {
    Task* self = self_or_die();
    run_wait_hooks(*self);
    std::unique_lock lock(m_mutex);
    if (self->m_kill)
        throw TaskUnwind{0};
    self->m_state = TaskState::Yielded;
    Task* next = choose_next(self, nullptr);
    // choose_next finds at least this task, as it is listed as yielded. Going on without a handoff
    // leaves the watchdog measuring the same turn.
    if (next == self) {
        self->m_state = TaskState::Running;
        return;
    }
    hand_baton(lock, next);
    wait_for_baton(lock, *self);
    if (self->m_kill)
        throw TaskUnwind{0};
}

void Scheduler::exit_current_task(int exit_code) {
    self_or_die();
    // Unwinding runs the destructors on the task's stack; task_main catches this and takes the
    // exit code from it.
    throw TaskUnwind{exit_code};
}

RunOutcome Scheduler::run_until_idle() {
    VERIFY(Task::current() == nullptr);
    std::unique_lock lock(m_mutex);
    // After a hang a task still holds the baton, so this call chooses none and just goes on
    // waiting for that one.
    if (!m_hung) {
        // reap_finished takes m_mutex itself, and the mutex is not recursive.
        lock.unlock();
        reap_finished();
        lock.lock();
        Task* next = choose_next(nullptr, nullptr);
        if (!next)
            return {};
        hand_baton(lock, next);
    }
    std::string hung;
    if (!wait_for_automation(lock, hung)) {
        // Printed once per hang, not on each later call that finds the task still busy.
        if (!m_hung)
            std::fprintf(stderr, "w16: the task %s ran for %lld ms without waiting\n", hung.c_str(),
                         static_cast<long long>(m_watchdog.count()));
        m_hung = true;
        return {false, hung};
    }
    m_hung = false;
    lock.unlock();
    reap_finished();
    return {};
}

std::string Scheduler::busy_task() const {
    std::unique_lock lock(m_mutex);
    return m_hung && m_holder ? m_holder->name() : std::string();
}

uint64_t Scheduler::handoffs() const {
    std::unique_lock lock(m_mutex);
    return m_handoffs;
}

std::optional<uint32_t> Scheduler::next_due_time(uint32_t after) const {
    std::optional<uint32_t> due;
    auto consider = [&](uint32_t t) {
        // Times not after `after` are ignored, so each step of advance moves the clock forward.
        if (t > after && (!due || t < *due))
            due = t;
    };
    for (const Task* task : m_tasks)
        if (task->m_state == TaskState::Blocked && task->m_deadline >= 0)
            consider(static_cast<uint32_t>(task->m_deadline));
    for (const auto& source : m_due_sources)
        if (auto t = source(after))
            consider(*t);
    return due;
}

// Stops at each due time on the way: from 100, advance(50) with times due at 120 and 200 runs the
// tasks at 100, at 120 and at 150. A hang returns early and leaves the clock at the step reached.
RunOutcome Scheduler::advance(uint32_t ms) {
    VERIFY(Task::current() == nullptr);
    uint64_t target = static_cast<uint64_t>(m_now) + ms;
    VERIFY(target <= 0xFFFFFFFFull);
    for (;;) {
        RunOutcome outcome = run_until_idle();
        if (!outcome.idle)
            return outcome;
        std::optional<uint32_t> due = next_due_time(m_now);
        if (!due || *due > target)
            break;
        m_now = *due;
    }
    m_now = static_cast<uint32_t>(target);
    return run_until_idle();
}

// Never moves the clock back and runs no task; those whose deadline has now passed go on at the
// next run.
void Scheduler::set_time(uint32_t ms) {
    VERIFY(Task::current() == nullptr);
    if (ms > m_now)
        m_now = ms;
}

void Scheduler::add_due_source(std::function<std::optional<uint32_t>(uint32_t)> source) {
    m_due_sources.push_back(std::move(source));
}

void Scheduler::add_exit_hook(std::function<void(Task&)> hook) {
    m_exit_hooks.push_back(std::move(hook));
}

void Scheduler::add_wait_hook(std::function<void(Task&)> hook) {
    m_wait_hooks.push_back(std::move(hook));
}

std::vector<Task*> Scheduler::tasks() const {
    return m_tasks;
}

void Scheduler::reap_finished() {
    std::vector<std::unique_ptr<Task>> zombies;
    {
        std::unique_lock lock(m_mutex);
        zombies.swap(m_zombies);
    }
    // Joined without the lock, because a finishing thread holds m_mutex until it leaves task_main,
    // and joining it under the lock could wait forever.
    for (auto& task : zombies)
        if (task->m_thread.joinable())
            task->m_thread.join();
}

void Scheduler::shutdown() {
    if (m_shutting_down)
        return;
    m_shutting_down = true;
    if (m_hung) {
        // The task the watchdog named uses the session's memory: it is told to end at its next
        // wait point and waited for, however long that takes.
        std::unique_lock lock(m_mutex);
        for (Task* task : m_tasks)
            task->m_kill = true;
        m_automation_turn.wait(lock, [&] { return m_holder == nullptr; });
        m_hung = false;
    }
    reap_finished();
    // The kill marks are set again on each pass, so tasks started while others ended are covered
    // too.
    while (!m_tasks.empty()) {
        std::unique_lock lock(m_mutex);
        for (Task* task : m_tasks)
            task->m_kill = true;
        // With every task marked, a blocked one can run as well, so there must be a candidate.
        // Each task that ends passes the baton to the next, and the automation gets it back when
        // none is left to run.
        Task* first = choose_next(nullptr, nullptr);
        VERIFY(first);
        hand_baton(lock, first);
        m_automation_turn.wait(lock, [&] { return m_holder == nullptr; });
        lock.unlock();
        reap_finished();
    }
}

} // namespace w16

// A task: one running program instance (or a test's inline body) on a host thread of its own.
// Tasks are cooperative, as in Windows 3.1: exactly one of a session's tasks runs at a time and
// a task gives way only at the scheduler's wait points (see Scheduler).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <thread>

#include "kernel/component_set.h"
#include "kernel/handle_table.h"

namespace w16 {

class Session;

enum class TaskState {
    Ready,    // made, or woken, and waiting for its turn
    Running,  // holds the session's baton
    Blocked,  // waits for its wake condition or its deadline
    Yielded,  // could run, but lets every other task that can run go first
    Finished, // its body has returned or was unwound, its resources are freed
};

class Task final : public HandleObject {
public:
    static constexpr HandleKind kKind = HandleKind::Task;
    HandleKind kind() const override { return kKind; }

    Task(Session& session, std::string name, std::function<int()> body);
    ~Task() override;

    Session& session() const { return m_session; }
    const std::string& name() const { return m_name; }
    TaskState state() const { return m_state; }
    int exit_code() const { return m_exit_code; }
    uint32_t sequence() const { return m_sequence; }

    // The state of one subsystem for this task (T is constructed with Task&); freed when the
    // task ends, after the exit hooks.
    template <class T> T& data() { return m_data.get<T>(*this); }
    template <class T> T* find_data() const { return m_data.template find<T>(); }

    // The task running on the calling thread, or null on a thread that is no task.
    static Task* current();

private:
    friend class Scheduler;

    Session& m_session;
    std::string m_name;
    std::function<int()> m_body;
    uint32_t m_sequence = 0;
    TaskState m_state = TaskState::Ready;
    std::function<bool()> m_wake;
    int64_t m_deadline = -1;
    bool m_kill = false;
    int m_exit_code = 0;
    std::thread m_thread;
    std::condition_variable m_turn; // signalled when the task is given the baton
    clockid_t m_cpu_clock{};        // the processor time of the task's thread
    bool m_has_cpu_clock = false;
    ComponentSet<Task> m_data;
};

// Thrown to unwind a task's thread back to its entry: by FatalAppExit and when the session ends.
// It is the one unwinding that crosses the API, and nothing but the task's entry catches it.
struct TaskUnwind {
    int exit_code;
};

} // namespace w16

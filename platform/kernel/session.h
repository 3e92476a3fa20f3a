// A session is one running w16 system: its drives, handles, tasks, windows, printers and clock.
// All platform state belongs to a session, and several sessions can live in one process, one
// after another or side by side, sharing nothing. An API call finds its session through the
// calling task (or, on a thread that is no task, through a SessionScope).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "kernel/component_set.h"
#include "kernel/handle_table.h"

namespace w16 {

class Scheduler;

class Session {
public:
    // `directory` is the session folder (drive C: and the spool folder live in it); it is not
    // created or filled here.
    explicit Session(std::filesystem::path directory);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The session of the calling thread: its task's, or the one a SessionScope made current.
    static Session* current();

    const std::filesystem::path& directory() const { return m_directory; }
    uint32_t id() const { return m_id; }
    HandleTable& handles() { return m_handles; }
    Scheduler& scheduler() { return *m_scheduler; }

    // The state of one subsystem in this session (T is constructed with Session&).
    template <class T> T& component() { return m_components.get<T>(*this); }
    template <class T> T* find_component() const { return m_components.template find<T>(); }

private:
    std::filesystem::path m_directory;
    uint32_t m_id;
    HandleTable m_handles;
    std::unique_ptr<Scheduler> m_scheduler;
    ComponentSet<Session> m_components;
};

// Makes a session current on a thread that is not one of its tasks: the automation and tests
// use it to call into the platform directly.
class SessionScope {
public:
    explicit SessionScope(Session& session);
    ~SessionScope();
    SessionScope(const SessionScope&) = delete;
    SessionScope& operator=(const SessionScope&) = delete;

private:
    Session* m_previous;
};

namespace detail {
void set_thread_session(Session* session);
}

} // namespace w16

#include "kernel/session.h"

#include <atomic>

#include "kernel/leftovers.h"
#include "kernel/scheduler.h"
#include "kernel/task.h"

namespace w16 {

namespace {
thread_local Session* t_session = nullptr;
std::atomic<uint32_t> s_next_session_id{1};
} // namespace

namespace detail {
void set_thread_session(Session* session) {
    t_session = session;
}
} // namespace detail

Session::Session(std::filesystem::path directory)
    : m_directory(std::move(directory)), m_id(s_next_session_id++),
      m_scheduler(std::make_unique<Scheduler>(*this)) {
    // What a killed run of this folder left half written goes before anything reads the folder.
    remove_leftovers(m_directory);
}

Session::~Session() {
    // Tasks end first, freeing what they own through the subsystems' exit hooks; then the
    // subsystems go, newest first; the handle table's remaining objects go last.
    SessionScope scope(*this);
    m_scheduler->shutdown();
    m_components.clear();
    m_scheduler.reset();
}

Session* Session::current() {
    if (Task* task = Task::current())
        return &task->session();
    return t_session;
}

SessionScope::SessionScope(Session& session) : m_previous(t_session) {
    t_session = &session;
}

SessionScope::~SessionScope() {
    t_session = m_previous;
}

} // namespace w16

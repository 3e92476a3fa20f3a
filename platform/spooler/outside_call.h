// Work that waits on the world outside the session (a print server on the network), done on a
// host thread of its own so that the session goes on meanwhile.
//
// A task that waits for the work gives way as GetMessage does: the other tasks run, and every
// `slice_ms` of the platform's clock the task wakes to call `between` (a print job's abort
// procedure). A `between` that answers false gives the wait up: the work's cancel flag is set
// and the work is left to end on its own; so is a task unwound while it waits. Outside any
// task (the automation's own calls) the wait is the host thread's, until the work ends.
//
// The work runs on another thread: it must own what it uses (copies, never the session's
// objects) and bound its own time, as the CUPS client's limits do.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "kernel/component_set.h"

namespace w16 {
class Session;
}

namespace w16::spooler {

struct OutsideState {
    std::atomic<int> cancel{0};
    std::atomic<bool> done{false};
    std::mutex mutex;
    std::condition_variable finished;

    void finish();
};

// How many of a session's tasks wait for outside work now. A session whose tasks are all
// waiting while one of them waits for a print server is busy in its user's sense: the program
// shows what the server answered once it has.
class OutsideWaits final : public Component {
public:
    explicit OutsideWaits(Session&) {}
    std::atomic<int> count{0};
};
int outside_waits(const Session& session);

// Waits for `state` to be done as described above; false when `between` gave the wait up.
bool wait_outside_state(Session& session, const std::shared_ptr<OutsideState>& state,
                        const std::function<bool()>& between, uint32_t slice_ms);

// Runs `work(cancel)` outside and waits for its result; nothing when the wait was given up.
template <class T, class Work>
std::optional<T> wait_outside(Session& session, Work work,
                              const std::function<bool()>& between = {}, uint32_t slice_ms = 100) {
    auto state = std::make_shared<OutsideState>();
    auto result = std::make_shared<std::optional<T>>();
    std::thread([state, result, work = std::move(work)]() mutable {
        *result = work(state->cancel);
        state->finish();
    }).detach();
    if (!wait_outside_state(session, state, between, slice_ms))
        return std::nullopt;
    return std::move(*result);
}

} // namespace w16::spooler

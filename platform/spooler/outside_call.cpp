/*
 * Makes a caller wait for work on another thread, through a shared done flag. A task of the
 * session blocks in its scheduler in slices, with `between` called after each; any other caller
 * sleeps on the condition variable. The worker calls finish(), which serves both.
 */
#include "spooler/outside_call.h"

#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "kernel/task.h"

namespace w16::spooler {

void OutsideState::finish() {
    // The lock keeps the flag from changing between a waiter's check and its sleep, which would
    // lose the notification.
    std::lock_guard lock(mutex);
    done.store(true, std::memory_order_release);
    finished.notify_all();
}

int outside_waits(const Session& session) {
    const OutsideWaits* waits = session.find_component<OutsideWaits>();
    return waits ? waits->count.load() : 0;
}

bool wait_outside_state(Session& session, const std::shared_ptr<OutsideState>& state,
                        const std::function<bool()>& between, uint32_t slice_ms) {
    Task* task = Task::current();
    if (!task || &task->session() != &session) {
        std::unique_lock lock(state->mutex);
        state->finished.wait(lock, [&] { return state->done.load(std::memory_order_acquire); });
        return true;
    }
    Scheduler& scheduler = session.scheduler();
    std::atomic<int>& waiting = session.component<OutsideWaits>().count;
    ++waiting;
    // Lowers the count on each way out, exceptions included.
    struct Done {
        std::atomic<int>& waiting;
        ~Done() { --waiting; }
    } done{waiting};
    // The scheduler looks at `done` whenever it chooses the next task, so the task wakes at the
    // first choice after the work has ended.
    auto ended = [state] { return state->done.load(std::memory_order_acquire); };
    while (!ended()) {
        try {
            if (scheduler.block(ended, scheduler.now() + slice_ms))
                break;
        } catch (...) {
            state->cancel = 1;
            throw;
        }
        // Work that ended meanwhile is not given up, so ended() is asked again first.
        if (between && !ended() && !between()) {
            state->cancel = 1;
            return false;
        }
    }
    return true;
}

} // namespace w16::spooler

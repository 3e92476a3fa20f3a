// The Messenger sends, posts and retrieves messages in the order the system promises: sent
// messages are processed at every wait point, then posted messages come first, then input, then
// WM_PAINT, then WM_TIMER. It keeps one queue per task (TaskQueue, the task's own data): its
// posted messages, its quit flag and the messages other tasks are sending it.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kernel/component_set.h"
#include "user/window.h"
#include "user/window_observer.h"

namespace w16::user {

struct SentMessage {
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
    LRESULT result = 0;
    bool done = false;         // the receiver has answered (or gone)
    bool acknowledged = false; // the sender has resumed (or gone)
    Task* sender = nullptr;
    Task* receiver = nullptr;
};

class TaskQueue final : public Component {
public:
    explicit TaskQueue(Task& task) : m_task(task) {}

    Task& task() const { return m_task; }

    std::deque<MSG> posted;
    bool quit = false;
    short quit_code = 0;
    std::deque<std::shared_ptr<SentMessage>> incoming;
    std::vector<std::shared_ptr<SentMessage>> receiving; // being processed, innermost last
    std::vector<std::shared_ptr<SentMessage>> outgoing;  // waiting for their answer
    DWORD message_pos = 0;
    LONG message_time = 0;
    bool idle_sent = false;
    // What the last GetMessage or PeekMessage had seen, so that WaitMessage waits for news.
    uint64_t posted_generation = 0;
    struct Seen {
        uint64_t posted = 0;
        uint64_t input = 0;
        uint64_t paint = 0;
        uint32_t time = 0;
    } seen;

private:
    Task& m_task;
};

enum class Remove { No, Yes };
enum class Wait { No, Yes };
enum class YieldWhenEmpty { No, Yes };

class Messenger final : public Component, public WindowObserver {
public:
    explicit Messenger(Session& session);
    ~Messenger() override;

    static Messenger& of(Session& session);

    LRESULT send(Window& window, UINT message, WPARAM wparam, LPARAM lparam);
    // The window procedure called on the calling thread, whoever owns the window.
    LRESULT call_procedure(Window& window, UINT message, WPARAM wparam, LPARAM lparam);
    bool post(Window& window, UINT message, WPARAM wparam, LPARAM lparam);
    bool post_to_task(Task& task, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    // Posted (or, with send, sent) to every top-level window of every task.
    bool broadcast_post(UINT message, WPARAM wparam, LPARAM lparam);
    void broadcast_send(UINT message, WPARAM wparam, LPARAM lparam);

    // GetMessage and PeekMessage: true with a message, false when none (PeekMessage) or, for
    // GetMessage, never false except through WM_QUIT, which the caller tests. `stop` ends a wait
    // early (modal loops).
    bool get(MSG& msg, HWND filter, UINT first, UINT last, Remove remove, Wait wait,
             YieldWhenEmpty yield_when_empty, const std::function<bool()>& stop = {});
    void wait_message();
    LRESULT dispatch(const MSG& msg);

    // Processes the messages other tasks are sending the calling task; true when any ran.
    bool process_incoming(Task& task);
    bool in_send(Task& task) const;
    void reply(Task& task, LRESULT result);
    bool input_pending(Task& task) const;

    void task_ended(Task& task);
    void window_gone(Window& window) override;

private:
    bool take_posted(TaskQueue& queue, MSG& msg, HWND filter, UINT first, UINT last, Remove remove);
    void finish(TaskQueue& queue, MSG& msg);

    Session& m_session;
};

// Whether a message number lies in a GetMessage range (0, 0 meaning every message).
inline bool in_range(UINT message, UINT first, UINT last) {
    if (first == 0 && last == 0)
        return true;
    return message >= first && message <= last;
}

} // namespace w16::user

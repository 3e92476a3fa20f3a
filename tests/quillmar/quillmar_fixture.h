// Quillmar as its callers meet it: loaded into a session's task by its DOS path, every export
// bound by ordinal. Tests run their calls inside that task, since the library's work (device
// contexts, dialogs, the hook) belongs to the calling program.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <windows.h>

#include "../../quillmar/quillmar.h"
#include "kernel/global_heap.h"
#include "kernel/program_start.h"
#include "session/automation.h"

namespace w16::testing {

struct Quillmar {
#define QUILLMAR_SLOT(ordinal, name, result, parameters) result(*name) parameters = nullptr;
    QUILLMAR_EXPORTS(QUILLMAR_SLOT)
#undef QUILLMAR_SLOT
    HINSTANCE instance = 0;
};

inline constexpr const char* kQuillmarPath = "C:\\WINDOWS\\KESTRA\\QUILLMAR.DLL";

class QuillmarTest : public ::testing::Test {
protected:
    explicit QuillmarTest(SessionDescription description = {}) : automation(description) {}

    // Runs `body` in a task of its own that has loaded the library; returns when the task ended.
    void in_task(const std::function<void(const Quillmar&)>& body) {
        start_task(body);
        ASSERT_TRUE(task_done()) << "the task still waits";
    }

    // Starts `body` the same way and runs the session until idle: the task may still wait in a
    // message box or a dialog, which the test then answers before finish().
    void start_task(std::function<void(const Quillmar&)> body) {
        m_body = std::move(body);
        m_done = false;
        start_inline_task(automation.session(), "QTEST", [this](uint16_t) {
            Quillmar q;
            q.instance = LoadLibrary(kQuillmarPath);
            if (q.instance <= 31) {
                ADD_FAILURE() << "QUILLMAR.DLL did not load: " << q.instance;
                m_done = true;
                return 1;
            }
#define QUILLMAR_BIND(ordinal, name, result, parameters)                                           \
    q.name = reinterpret_cast<result(*) parameters>(                                               \
        GetProcAddress(q.instance, MAKEINTRESOURCE(ordinal)));                                     \
    EXPECT_NE(reinterpret_cast<void*>(q.name), nullptr) << #name;
            QUILLMAR_EXPORTS(QUILLMAR_BIND)
#undef QUILLMAR_BIND
            m_body(q);
            m_done = true;
            FreeLibrary(q.instance);
            return 0;
        });
        RunOutcome outcome = automation.run_until_idle();
        EXPECT_TRUE(outcome.idle) << outcome.hung_task;
    }
    bool task_done() const {
        return m_done;
    }
    // Runs the session until idle after the test answered what the task waits for.
    void finish() {
        RunOutcome outcome = automation.run_until_idle();
        EXPECT_TRUE(outcome.idle) << outcome.hung_task;
        EXPECT_TRUE(task_done()) << "the task still waits";
    }

    GlobalHeap& heap() {
        return automation.session().component<GlobalHeap>();
    }

    // The bytes a live block was asked for.
    uint32_t requested_size(HANDLE block) {
        for (const GlobalBlockInfo& info : heap().blocks())
            if (info.handle == block)
                return info.requested;
        return 0;
    }

    Automation automation;

private:
    std::function<void(const Quillmar&)> m_body;
    bool m_done = false;
};

} // namespace w16::testing

// A headless session for USER's tests: tasks made with the scheduler whose bodies call the API,
// one traced window procedure whose answers a test can set per message, and a message loop.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gdi/display.h"
#include "gdi/gdi_object.h"
#include "kernel/global_heap.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "kernel/task.h"
#include "windows.h"

namespace w16::user::testing {

struct Received {
    HWND hwnd;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    std::string task;
};

// What the traced procedure answers for one message, or nothing to pass it to DefWindowProc.
using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

struct TraceState {
    std::vector<Received> received;
    std::map<UINT, Handler> handlers;
    void clear() {
        received.clear();
        handlers.clear();
    }
};

inline TraceState& trace() {
    static TraceState state;
    return state;
}

inline LRESULT traced_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Task* task = Task::current();
    trace().received.push_back({hwnd, message, wparam, lparam, task ? task->name() : ""});
    auto it = trace().handlers.find(message);
    if (it != trace().handlers.end())
        if (std::optional<LRESULT> answer = it->second(hwnd, message, wparam, lparam))
            return *answer;
    return DefWindowProc(hwnd, message, wparam, lparam);
}

class UserFixture : public ::testing::Test {
protected:
    UserFixture()
        : m_dir(std::filesystem::temp_directory_path() /
                ("w16-user-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "-" + std::to_string(reinterpret_cast<uintptr_t>(this)))),
          m_session(std::make_unique<Session>(m_dir)), m_scope(*m_session) {
        trace().clear();
    }
    ~UserFixture() override {
        m_session->scheduler().shutdown();
        m_session.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
        trace().clear();
    }

    // Whatever a test did, once its tasks are gone nothing of theirs is left: no window, no
    // device context, no lock, no pen, brush, font or region. (Bitmaps and blocks may stay on
    // the clipboard, which owns them.)
    void TearDown() override {
        m_session->scheduler().shutdown();
        EXPECT_LE(m_session->handles().count(HandleKind::Window), 1u) << "only the desktop";
        EXPECT_EQ(m_session->handles().count(HandleKind::DeviceContext), 0u);
        EXPECT_EQ(m_session->component<GlobalHeap>().locked_count(), 0u);
        for (HandleKind kind :
             {HandleKind::Pen, HandleKind::Brush, HandleKind::Font, HandleKind::Region})
            EXPECT_EQ(gdi::count_live_objects(*m_session, kind), 0u) << to_string(kind);
    }

    Session& session() { return *m_session; }
    // The colour the screen shows at a point, as 0xRRGGBB.
    uint32_t screen_rgb(int x, int y) {
        gdi::Display& display = session().component<gdi::Display>();
        uint32_t value = display.surface().get(x, y);
        auto colors = display.colors();
        if (colors.empty())
            return value;
        const gdi::Rgb& c = colors[value];
        return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
    }
    const std::filesystem::path& folder() const { return m_dir; }
    Scheduler& scheduler() { return m_session->scheduler(); }
    void run() { ASSERT_TRUE(scheduler().run_until_idle().idle); }
    Task& start(std::string name, std::function<int()> body) {
        return scheduler().create_task(std::move(name), std::move(body));
    }

    // Registers the traced class (once per name) and makes a window of it.
    static HWND make_window(const char* title, DWORD style, int x, int y, int w, int h,
                            HWND parent = 0, UINT class_style = 0, const char* cls = "Traced") {
        WNDCLASS wc{};
        if (!GetClassInfo(0, cls, &wc)) {
            wc = WNDCLASS{};
            wc.style = class_style;
            wc.lpfnWndProc = traced_proc;
            wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
            wc.lpszClassName = cls;
            RegisterClass(&wc);
        }
        return CreateWindow(cls, title, style, static_cast<short>(x), static_cast<short>(y),
                            static_cast<short>(w), static_cast<short>(h), parent, 0, 0, nullptr);
    }

    // The usual loop, until `done` holds or WM_QUIT.
    static void pump(const std::function<bool()>& done = {}) {
        MSG msg;
        while ((!done || !done()) && GetMessage(&msg, 0, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }

    static std::vector<UINT> messages_of(HWND hwnd) {
        std::vector<UINT> out;
        for (const Received& r : trace().received)
            if (r.hwnd == hwnd)
                out.push_back(r.message);
        return out;
    }
    static int count_of(HWND hwnd, UINT message) {
        int n = 0;
        for (const Received& r : trace().received)
            if (r.hwnd == hwnd && r.message == message)
                ++n;
        return n;
    }

private:
    std::filesystem::path m_dir;
    std::unique_ptr<Session> m_session;
    SessionScope m_scope;
};

} // namespace w16::user::testing

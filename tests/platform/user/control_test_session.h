// A session for the tests of menus, dialogs, controls and message boxes: a 640x480 display, the
// system's classes and the message-box handler, one program instance with a local heap, and a
// task "app" that runs the test's program body. The automation's thread drives the input and
// reads the screen, as a person would. At the end nothing may be left behind.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gdi/display.h"
#include "gdi/gdi_object.h"
#include "kernel/local_heaps.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "kernel/task.h"
#include "user/controls/control_classes.h"
#include "user/input_queue.h"
#include "user/menu_state.h"
#include "user/message_box.h"
#include "user/ui_automation.h"
#include "w16/api_dialogs.h"
#include "w16/api_kernel.h"
#include "w16/api_gdi.h"
#include "w16/api_text.h"
#include "user/controls/control_paint.h"
#include "user/dialog_template.h"

#include <cstring>

namespace w16::user::testing {

// The program instance of the test's task: its data segment holds the local heap.
constexpr HINSTANCE kInstance = 0x2345;

// The program's message loop: until WM_QUIT, every message translated and dispatched.
inline void run_message_loop() {
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

class UiSession {
public:
    UiSession() : m_session("/nonexistent"), m_scope(m_session) {
        EXPECT_TRUE(
            m_session.component<gdi::Display>().configure(gdi::DisplayKind::Svga, 640, 480).ok());
        register_control_classes(m_session);
        install_message_box_handler(m_session);
        EXPECT_TRUE(m_session.component<LocalHeaps>().create(kInstance, 16, 0).ok());
    }

    ~UiSession() {
        idle();
        EXPECT_TRUE(m_session.scheduler().tasks().empty()) << "the program did not end";
        EXPECT_EQ(m_session.handles().count(HandleKind::Menu), 0u) << "leaked a menu";
        EXPECT_EQ(m_session.handles().count(HandleKind::DeviceContext), 0u) << "leaked a DC";
        for (HandleKind kind : {HandleKind::Pen, HandleKind::Brush, HandleKind::Font,
                                HandleKind::Bitmap, HandleKind::Region})
            EXPECT_EQ(gdi::count_live_objects(m_session, kind), 0u) << "leaked " << to_string(kind);
    }

    Session& session() { return m_session; }

    // Runs `body` as the program's task until it first waits.
    void start(std::function<void()> body) {
        m_session.scheduler().create_task("app", [body = std::move(body)] {
            set_task_data_segment(*Task::current(), kInstance);
            body();
            return 0;
        });
        idle();
    }

    void idle() { EXPECT_TRUE(m_session.scheduler().run_until_idle().idle); }

    void key(uint8_t vk) {
        InputQueue::of(m_session).push_key(vk, true);
        InputQueue::of(m_session).push_key(vk, false);
        idle();
    }

    void chord(uint8_t modifier, uint8_t vk) {
        InputQueue& input = InputQueue::of(m_session);
        input.push_key(modifier, true);
        input.push_key(vk, true);
        input.push_key(vk, false);
        input.push_key(modifier, false);
        idle();
    }

    void click(int x, int y) {
        InputQueue& input = InputQueue::of(m_session);
        input.push_mouse_move({x, y});
        input.push_mouse_button(MouseButton::Left, true, {x, y});
        input.push_mouse_button(MouseButton::Left, false, {x, y});
        idle();
    }

    size_t live_local_blocks() const {
        return m_session.find_component<LocalHeaps>()->live_blocks(kInstance);
    }

private:
    Session m_session;
    SessionScope m_scope;
};

// A top-level window class whose procedure logs the messages that tests look at.
struct MessageLog {
    std::vector<std::string> entries;
    std::function<void(HWND, UINT, WPARAM, LPARAM)> on_message;
};

inline MessageLog*& current_log() {
    static MessageLog* log = nullptr;
    return log;
}

inline LRESULT logging_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (MessageLog* log = current_log()) {
        switch (message) {
        case WM_INITMENU:
            log->entries.push_back("WM_INITMENU");
            break;
        case WM_INITMENUPOPUP:
            log->entries.push_back("WM_INITMENUPOPUP");
            break;
        case WM_COMMAND: {
            // A control's notification carries its code; a menu's command carries none.
            std::string entry = "WM_COMMAND ";
            entry += std::to_string(wparam);
            if (lparam) {
                entry += '/';
                entry += std::to_string(HIWORD(lparam));
            }
            log->entries.push_back(entry);
            break;
        }
        case WM_SYSCOMMAND:
            if (wparam < 0xF000) {
                log->entries.push_back("WM_SYSCOMMAND " + std::to_string(wparam));
                return 0;
            }
            break;
        default:
            break;
        }
        if (log->on_message)
            log->on_message(window, message, wparam, lparam);
    }
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProc(window, message, wparam, lparam);
}

// Registers the logging class and makes a visible, active window of it.
inline HWND make_logging_window(const char* title = "Owner", DWORD style = WS_OVERLAPPEDWINDOW) {
    WNDCLASS wc{};
    wc.lpfnWndProc = logging_proc;
    wc.hInstance = kInstance;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = COLOR_WINDOW + 1;
    wc.lpszClassName = "TestOwner";
    RegisterClass(&wc);
    HWND window = CreateWindow("TestOwner", title, style | WS_VISIBLE, 20, 20, 300, 200, 0, 0,
                               kInstance, nullptr);
    SetActiveWindow(window);
    SetFocus(window);
    return window;
}

} // namespace w16::user::testing

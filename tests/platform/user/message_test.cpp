/*
 * Tests message delivery between tasks: sends, posts, the priority of paint and timer messages,
 * filtered reads, DDE and what happens when a task ends. A test installs handlers in the shared
 * trace by message number, starts its tasks and then lets them run until they wait. Time moves
 * when the test calls advance, so timer results are exact. A task that waits in pump for a flag
 * needs a message after the flag is set; the tests post WM_NULL for that.
 */
#include "user_fixture.h"

#include <cstring>

#include "kernel/global_heap.h"
#include "user/input_queue.h"
#include "user/timers.h"

namespace w16::user::testing {
namespace {

class MessageTest : public UserFixture {};

TEST_F(MessageTest, SentMessagesRunInTheReceiverBeforeSendMessageReturns) {
    HWND server = 0;
    std::vector<std::string> order;
    // The handler notes the name of the current task, which shows that a sent message runs in the
    // task of the receiving window and not in the sender's.
    trace().handlers[WM_USER + 1] = [&](HWND, UINT, WPARAM wparam,
                                        LPARAM) -> std::optional<LRESULT> {
        order.push_back("handled in " + std::string(Task::current()->name()));
        EXPECT_TRUE(InSendMessage());
        return static_cast<LRESULT>(wparam * 2);
    };
    // Started before the client, so that the window exists when the client sends to it.
    start("server", [&] {
        server = make_window("Server", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
        pump();
        return 0;
    });
    LRESULT answer = 0;
    start("client", [&] {
        order.push_back("send");
        // The client waits here until the handler has doubled 21, hence the 42 expected below.
        answer = SendMessage(server, WM_USER + 1, 21, 0);
        order.push_back("returned");
        EXPECT_FALSE(InSendMessage());
        return 0;
    });
    run();
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(order, (std::vector<std::string>{"send", "handled in server", "returned"}));
}

TEST_F(MessageTest, SendsBetweenTwoTasksNestWithoutDeadlock) {
    HWND a = 0, b = 0;
    // A sends 1 to b, and b sends 2 back while A still waits. A has to handle that message inside
    // its own SendMessage and returns 5; b adds 10, and A gets 15.
    trace().handlers[WM_USER] = [&](HWND hwnd, UINT, WPARAM wparam,
                                    LPARAM) -> std::optional<LRESULT> {
        // b asks a back while a waits for it.
        if (hwnd == b && wparam == 1)
            return SendMessage(a, WM_USER, 2, 0) + 10;
        return 5;
    };
    bool ready = false;
    start("A", [&] {
        a = make_window("A", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
        pump([&] { return ready; });
        EXPECT_EQ(SendMessage(b, WM_USER, 1, 0), 15);
        return 0;
    });
    start("B", [&] {
        b = make_window("B", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
        ready = true;
        // The flag alone would not wake A; the empty message makes its pump look at the condition
        // again.
        PostMessage(a, WM_NULL, 0, 0);
        pump();
        return 0;
    });
    run();
    EXPECT_EQ(count_of(a, WM_USER), 1);
}

TEST_F(MessageTest, PostedBroadcastArrivesAfterTheCommandThatPostedItReturns) {
    HWND self = 0, other = 0;
    std::vector<std::string> order;
    // The handler runs inside a SendMessage from the same task. The broadcast is posted, so it has
    // to wait in the queues until this handler and the send have returned.
    trace().handlers[WM_COMMAND] = [&](HWND hwnd, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
        PostMessage(HWND_BROADCAST, WM_WININICHANGE, 0, 0);
        order.push_back("command done");
        (void)hwnd;
        return 0;
    };
    trace().handlers[WM_WININICHANGE] = [&](HWND hwnd, UINT, WPARAM,
                                            LPARAM) -> std::optional<LRESULT> {
        order.push_back(hwnd == self ? "self" : "other");
        return 0;
    };
    start("other", [&] {
        other = make_window("Other", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
        pump();
        return 0;
    });
    start("self", [&] {
        self = make_window("Self", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
        SendMessage(self, WM_COMMAND, 1, 0);
        order.push_back("send returned");
        pump();
        return 0;
    });
    run();
    // The first two entries have a fixed order. Which of the two windows gets the broadcast first
    // is left open, so the checks below only look for both.
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], "command done");
    EXPECT_EQ(order[1], "send returned");
    EXPECT_NE(std::find(order.begin(), order.end(), "self"), order.end());
    EXPECT_NE(std::find(order.begin(), order.end(), "other"), order.end());
    (void)other;
}

TEST_F(MessageTest, PaintAndTimerComeOnlyWhenNothingElseIsQueued) {
    std::vector<UINT> order;
    start("reader", [&] {
        HWND r = make_window("R", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 200, 100, 100);
        // Uses up the first paint, so that the WM_PAINT seen later comes from InvalidateRect.
        UpdateWindow(r);
        SetTimer(r, 1, 5, nullptr);
        MSG msg;
        // Let the timer fall due while the task is busy.
        scheduler().block([] { return false; }, scheduler().now() + 20);
        // The window is invalidated, and the timer already due, before the two posts. Both posted
        // messages must still be read first, then the paint, then the timer.
        InvalidateRect(r, nullptr, TRUE);
        PostMessage(r, WM_USER, 0, 0);
        PostMessage(r, WM_USER + 1, 0, 0);
        // Reads exactly the four expected messages, since another GetMessage would wait for the
        // next tick. Dispatching the paint validates the window, so it does not come again.
        for (int i = 0; i < 4; ++i) {
            GetMessage(&msg, 0, 0, 0);
            order.push_back(msg.message);
            DispatchMessage(&msg);
        }
        KillTimer(r, 1);
        return 0;
    });
    run();
    // The task blocks until 20 have passed, so time has to go beyond that for it to finish.
    scheduler().advance(30);
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_PAINT, WM_TIMER}));
}

TEST_F(MessageTest, RearmingATimerRestartsItsInterval) {
    HWND w = 0;
    std::vector<uint32_t> ticks;
    trace().handlers[WM_TIMER] = [&](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
        ticks.push_back(scheduler().now());
        KillTimer(w, 1);
        return 0;
    };
    bool rearm = false;
    start("app", [&] {
        w = make_window("W", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
        SetTimer(w, 1, 2000, nullptr);
        pump([&] { return rearm; });
        // The same window and identifier replace the running timer. Set again at 1500 with an
        // interval of 2000, it has to fire at 3500; the check at 2500 shows that the first due
        // time of 2000 was dropped.
        SetTimer(w, 1, 2000, nullptr);
        pump();
        return 0;
    });
    run();
    scheduler().advance(1500);
    rearm = true;
    PostMessage(w, WM_NULL, 0, 0);
    run();
    scheduler().advance(1000); // 2500: the first arming would have fired at 2000
    EXPECT_TRUE(ticks.empty());
    scheduler().advance(1000);
    EXPECT_EQ(ticks, (std::vector<uint32_t>{3500}));
}

TEST_F(MessageTest, PeekMessageForMouseMessagesLeavesKeysPaintAndTimersQueued) {
    HWND w = 0;
    std::vector<UINT> mouse, rest;
    bool go = false;
    start("app", [&] {
        w = make_window("W", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 300);
        UpdateWindow(w);
        pump([&] { return go; });
        // Everything is made ready before the first read: the timer is due after the short block
        // and the window is invalid, while keys and mouse input already lie in the queue.
        SetTimer(w, 1, 1, nullptr);
        scheduler().block([] { return false; }, scheduler().now() + 2);
        InvalidateRect(w, nullptr, TRUE);
        MSG msg;
        // Reads by range until no mouse message is left. The keys pushed between the mouse events
        // must be passed over and stay queued in their order.
        while (PeekMessage(&msg, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE | PM_NOYIELD))
            mouse.push_back(msg.message);
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE | PM_NOYIELD)) {
            rest.push_back(msg.message);
            // Stopped at its first tick so that the loop comes to an end.
            if (msg.message == WM_TIMER)
                KillTimer(w, 1);
            DispatchMessage(&msg);
        }
        return 0;
    });
    run();
    InputQueue& input = InputQueue::of(session());
    input.push_key('A', true);
    input.push_mouse_move({100, 100});
    input.push_key('A', false);
    input.push_mouse_button(MouseButton::Left, true, {100, 100});
    input.push_mouse_button(MouseButton::Left, false, {100, 100});
    go = true;
    PostMessage(w, WM_NULL, 0, 0);
    scheduler().advance(5);
    EXPECT_EQ(mouse, (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_EQ(rest, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP, WM_PAINT, WM_TIMER}));
}

// The window stays invalid because the handler never validates it. It must still be asked to paint
// just once, or run would not return.
TEST_F(MessageTest, AProcedureThatNeverValidatesDoesNotHangTheLoop) {
    trace().handlers[WM_PAINT] = [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
        return 1; // never BeginPaint
    };
    HWND w = 0;
    start("app", [&] {
        w = make_window("W", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
        pump();
        return 0;
    });
    run();
    EXPECT_EQ(count_of(w, WM_PAINT), 1);
}

TEST_F(MessageTest, DdeInitiateIsAcknowledgedDuringTheSendAndExecutesStayInOrder) {
    HWND server = 0, client = 0;
    std::vector<std::string> executed;
    bool acked_during_send = false;
    bool in_initiate = false;
    ATOM app = 0x1234, topic = 0x1235;
    // A broadcast also reaches the client's own window, so the handler answers for the server
    // alone. The acknowledgement is sent and not posted, which gets it to the client while the
    // client's broadcast is still waiting.
    trace().handlers[WM_DDE_INITIATE] = [&](HWND hwnd, UINT, WPARAM wparam,
                                            LPARAM lparam) -> std::optional<LRESULT> {
        if (hwnd == server && LOWORD(lparam) == app)
            SendMessage(static_cast<HWND>(wparam), WM_DDE_ACK, server, MAKELPARAM(app, topic));
        return 0;
    };
    trace().handlers[WM_DDE_ACK] = [&](HWND hwnd, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // The flag is up only around the broadcast, so acknowledgements of the later executes do
        // not count here.
        if (hwnd == client && in_initiate)
            acked_during_send = true;
        return 0;
    };
    trace().handlers[WM_DDE_EXECUTE] = [&](HWND, UINT, WPARAM wparam,
                                           LPARAM lparam) -> std::optional<LRESULT> {
        HGLOBAL block = HIWORD(lparam);
        GlobalHeap& heap = session().component<GlobalHeap>();
        // The client allocated the block, but by the time the message is handled it must belong to
        // the receiving task.
        EXPECT_EQ(heap.find(block)->owner(), Task::current()->handle());
        char* text = reinterpret_cast<char*>(GlobalLock(block));
        executed.push_back(text);
        GlobalUnlock(block);
        // The same block travels back in the high word, so that the client knows which one to
        // free.
        PostMessage(static_cast<HWND>(wparam), WM_DDE_ACK, server, MAKELPARAM(0x8000, block));
        return 0;
    };
    start("server", [&] {
        server = make_window("Server", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
        pump();
        return 0;
    });
    int acks = 0;
    start("client", [&] {
        client = make_window("Client", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
        in_initiate = true;
        SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, client, MAKELPARAM(app, topic));
        in_initiate = false;
        // The three commands are posted without waiting for an answer, so several may be queued at
        // once and their order is really tested. Each has its own block, as the server reads it
        // later.
        for (const char* command : {"[One()]", "[Two()]", "[Three()]"}) {
            HGLOBAL block = GlobalAlloc(0x2002 /* GMEM_DDESHARE | GMEM_MOVEABLE */, 32);
            std::strcpy(reinterpret_cast<char*>(GlobalLock(block)), command);
            GlobalUnlock(block);
            PostMessage(server, WM_DDE_EXECUTE, client, MAKELPARAM(0, block));
        }
        MSG msg;
        // The count is tested before GetMessage, so the loop does not wait for a fourth message. A
        // block is freed once its acknowledgement is here, when the server has finished reading
        // it.
        while (acks < 3 && GetMessage(&msg, 0, 0, 0)) {
            if (msg.message == WM_DDE_ACK) {
                ++acks;
                GlobalFree(HIWORD(msg.lParam));
            }
            DispatchMessage(&msg);
        }
        return 0;
    });
    run();
    EXPECT_TRUE(acked_during_send);
    EXPECT_EQ(executed, (std::vector<std::string>{"[One()]", "[Two()]", "[Three()]"}));
    EXPECT_EQ(acks, 3);
}

TEST_F(MessageTest, WindowsTimersAndClassesGoWithTheirTask) {
    // The task returns without destroying its window, stopping its two timers or releasing the
    // capture, so what is checked after run is the clean-up at the end of a task.
    start("app", [&] {
        HWND w = make_window("W", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
        SetTimer(w, 1, 100, nullptr);
        SetTimer(0, 0, 100, nullptr);
        SetCapture(w);
        return 0;
    });
    run();
    EXPECT_EQ(session().handles().count(HandleKind::Window), 1u);
    EXPECT_EQ(TimerTable::of(session()).count(), 0u);
    EXPECT_EQ(GetCapture(), 0);
    EXPECT_EQ(GetActiveWindow(), 0);
    WNDCLASS wc;
    EXPECT_FALSE(GetClassInfo(0, "Traced", &wc));
}

TEST_F(MessageTest, AMouseOnlyLoopWaitsForNewsAndLeavesKeysAndTimersQueued) {
    HWND w = 0;
    std::vector<POINT> corners;
    bool done = false;
    std::vector<UINT> after;
    start("tracker", [&] {
        w = make_window("T", WS_POPUP | WS_VISIBLE, 100, 100, 50, 50);
        SetTimer(w, 1, 10, nullptr);
        // The input below falls outside the small window, so without the capture its messages
        // would not come here.
        SetCapture(w);
        MSG msg;
        for (;;) {
            // Must wait for something new. The keys and timer ticks that the mouse filter leaves
            // behind stay queued, and if they ended the wait each time, the loop would turn
            // without rest.
            WaitMessage();
            if (!PeekMessage(&msg, 0, WM_MOUSEFIRST, 0x0209, PM_REMOVE))
                continue;
            // The words are cast to short to keep the sign. The window stands at (100, 100), so
            // the screen point (-20, 50) arrives as (-120, -50); unsigned, -120 would read as
            // 65416. ClientToScreen then gives -20 and 50 again.
            POINT p{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
            ClientToScreen(w, &p);
            corners.push_back(p);
            if (msg.message == WM_LBUTTONUP)
                break;
        }
        ReleaseCapture();
        done = true;
        KillTimer(w, 1);
        // Collects what the mouse loop left in the queue, to show that the keys were kept and not
        // thrown away.
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE | PM_NOYIELD)) {
            after.push_back(msg.message);
            DispatchMessage(&msg);
        }
        return 0;
    });
    run();
    InputQueue& input = InputQueue::of(session());
    input.push_mouse_button(MouseButton::Left, true, {300, 200});
    run();
    input.push_key(VK_ESCAPE, true);
    input.push_key(VK_ESCAPE, false);
    scheduler().advance(50); // the timer falls due several times while the loop waits
    input.push_mouse_move({-20, 50});
    input.push_mouse_button(MouseButton::Left, false, {-20, 50});
    ASSERT_TRUE(scheduler().advance(10).idle);
    EXPECT_TRUE(done);
    // One point each for the press, the move and the release.
    ASSERT_EQ(corners.size(), 3u);
    EXPECT_EQ(corners[0].x, 300);
    EXPECT_EQ(corners[2].x, -20) << "a drag off the screen keeps its coordinates";
    EXPECT_EQ(corners[2].y, 50);
    EXPECT_NE(std::find(after.begin(), after.end(), UINT(WM_KEYDOWN)), after.end());
}

TEST_F(MessageTest, ASenderGetsZeroWhenTheReceiverEndsInsideItsMessage) {
    HWND server = 0;
    // The task ends inside the handler, so the 1 is never returned to the sender.
    trace().handlers[WM_USER + 9] = [&](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
        scheduler().exit_current_task(3); // as FatalAppExit ends a task
        return 1;
    };
    start("server", [&] {
        server = make_window("Server", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
        pump();
        return 0;
    });
    // Starts at -1 so that the 0 expected below can only have come from SendMessage.
    LRESULT answer = -1;
    bool continued = false;
    start("client", [&] {
        HWND mine = make_window("Client", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 100, 100);
        answer = SendMessage(server, WM_USER + 9, 0, 0);
        // Shows that the client went on after the failed send with its own window intact, while
        // the server's window went with its task.
        continued = IsWindow(mine) && !IsWindow(server);
        return 0;
    });
    run();
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(continued);
}

} // namespace
} // namespace w16::user::testing

#include <gtest/gtest.h>

#include <time.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <deque>
#include <fstream>
#include <functional>
#include <optional>

#include "gdi/display.h"
#include "host/desktop_loop.h"
#include "session/automation.h"
#include "session/default_session.h"
#include "spooler/outside_call.h"
#include "spooler/spooler.h"
#include "user/session_user.h"
#include "user/session_end.h"
#include "user/ui_automation.h"
#include "kernel/program_start.h"

#include "../../../kestra/shell/commands.h"

namespace w16::host {
namespace {

// A host display driven by the test: each poll takes the next turn, which may hand the loop an
// input event or nothing, and may look at the session in between (the loop polls on the thread
// that owns the session). When the turns run out the host quits.
class ScriptedDisplay final : public HostDisplay {
public:
    using Turn = std::function<std::optional<HostEvent>()>;

    void present(const std::vector<uint8_t>& rgb, int width, int height) override {
        ++presented;
        last_frame = rgb;
        last_width = width;
        last_height = height;
    }
    void set_cursor(const HostCursor& cursor) override { this->cursor = cursor; }
    std::optional<HostEvent> poll(int timeout_ms) override {
        // The loop polls again at once while events keep coming; a turn is one rest between.
        if (timeout_ms == 0 && !pending)
            return std::nullopt;
        if (!pending)
            rests.push_back(timeout_ms);
        pending = false;
        if (turns.empty())
            return HostEvent{.kind = HostEvent::Kind::Quit};
        Turn turn = std::move(turns.front());
        turns.pop_front();
        std::optional<HostEvent> event = turn();
        pending = event.has_value();
        return event;
    }

    void nothing(int times) {
        for (int i = 0; i < times; ++i)
            turns.push_back([] { return std::nullopt; });
    }
    void then(std::function<void()> check) {
        turns.push_back([check] {
            check();
            return std::nullopt;
        });
    }
    // Rests turn after turn until `done` holds (at most a few thousand turns).
    void until(std::function<bool()> done, int turns_left = 4000) {
        turns.push_back([this, done, turns_left] {
            if (!done() && turns_left > 0)
                until_again(done, turns_left - 1);
            return std::nullopt;
        });
    }
    void event(HostEvent event) {
        turns.push_back([event] { return event; });
    }
    void key(uint8_t vk) {
        event({.kind = HostEvent::Kind::Key, .vk = vk, .down = true});
        event({.kind = HostEvent::Kind::Key, .vk = vk, .down = false});
    }

    void until_again(std::function<bool()> done, int turns_left) {
        turns.push_front([this, done, turns_left] {
            if (!done() && turns_left > 0)
                until_again(done, turns_left - 1);
            return std::nullopt;
        });
    }

    std::deque<Turn> turns;
    bool pending = false;
    int presented = 0;
    std::vector<int> rests; // the timeout of each poll that waited for a turn
    std::vector<uint8_t> last_frame;
    int last_width = 0;
    int last_height = 0;
    HostCursor cursor;
};

// The clock stands still, so nothing but the test's input changes the screen.
uint32_t frozen_clock() {
    return 1000;
}

// A frame goes to the host only when the screen changed or the host window needs it again, and
// it shows the screen's pixels as they are.
TEST(DesktopLoop, PresentsAFrameOnlyWhenTheScreenChanged) {
    std::unique_ptr<Automation> automation = session::open_default_session();
    ASSERT_EQ(session::boot_session(*automation), "");
    gdi::Display& display = automation->session().component<gdi::Display>();
    ScriptedDisplay host;
    std::vector<int> seen;
    auto count = [&] { seen.push_back(host.presented); };
    std::vector<uint8_t> first;
    host.nothing(5);
    host.then(count);
    host.then([&] { first = host.last_frame; });
    host.nothing(5);
    host.then(count);
    host.key('A'); // Notepad has the focus: the letter appears
    host.nothing(2);
    host.then(count);
    host.nothing(5);
    host.then(count);
    host.event({.kind = HostEvent::Kind::Exposed});
    host.nothing(1);
    host.then(count);
    run_session_window(*automation, host, frozen_clock);

    EXPECT_EQ(seen, (std::vector<int>{1, 1, 2, 2, 3}));
    ASSERT_EQ(host.last_width, 640);
    ASSERT_EQ(host.last_height, 480);
    EXPECT_NE(host.last_frame, first);
    std::vector<uint8_t> expected(host.last_frame.size());
    for (int y = 0; y < 480; ++y)
        gdi::surface_row_to_rgb(display.surface(), y, display.colors(),
                                expected.data() + static_cast<size_t>(y) * 640 * 3);
    EXPECT_EQ(host.last_frame, expected);
    EXPECT_GT(host.cursor.width, 1) << "the arrow cursor reached the host";
    // The clock stands still, so nothing falls due: the idle loop rests long between looks (a
    // few times a second at most), never spinning or ticking at a fine interval.
    ASSERT_FALSE(host.rests.empty());
    EXPECT_GE(*std::min_element(host.rests.begin(), host.rests.end()), 100);
}

std::optional<user::automation::DialogView> dialog(Automation& automation) {
    return user::automation::topmost_dialog(automation.session());
}

// Closing the window asks, as Windows asked, before the session ends; Cancel keeps it, and so
// does a program that keeps its unsaved work. On OK each program asks about its own work, and
// once all agree the desktop's loop ends.
TEST(DesktopLoop, ClosingTheWindowAsksAndLetsEveryProgramAsk) {
    std::unique_ptr<Automation> automation = session::open_default_session();
    ASSERT_EQ(session::boot_session(*automation), "");
    Automation& a = *automation;
    ScriptedDisplay host;
    std::vector<std::string> seen;
    auto press = [&](const char* button) {
        host.then(
            [&a, button] { EXPECT_TRUE(user::automation::press_button(a.session(), button)); });
        host.nothing(1);
    };
    auto note = [&](const char* what) {
        host.then([&, what] {
            std::optional<user::automation::DialogView> view = dialog(a);
            seen.push_back(std::string(what) + ": " + (view ? view->caption : "(none)"));
            if (view)
                for (const std::string& text : view->static_texts)
                    seen.back() += " | " + text;
        });
    };
    host.key('A'); // Notepad's text is changed, and not saved
    host.nothing(1);
    host.event({.kind = HostEvent::Kind::Close});
    host.nothing(1);
    note("asked");
    press("Cancel");
    note("cancelled");
    host.event({.kind = HostEvent::Kind::Close});
    host.nothing(1);
    press("OK");
    note("notepad asks");
    press("Cancel");
    note("notepad kept");
    host.event({.kind = HostEvent::Kind::Close});
    host.nothing(1);
    press("OK");
    press("No");
    host.nothing(3);
    note("still running"); // the loop has returned before this turn
    run_session_window(a, host, frozen_clock);

    EXPECT_EQ(seen, (std::vector<std::string>{
                        "asked: Exit Windows | This will end your Windows session.",
                        "cancelled: (none)",
                        "notepad asks: Notepad | Do you want to save the changes?",
                        "notepad kept: (none)",
                    }));
    EXPECT_TRUE(user::SessionEnd::of(a.session()).ended());
}

std::chrono::nanoseconds thread_cpu_time() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// A program that computes past the watchdog's limit is only busy in the desktop: the loop waits
// for it, keeps the input that came meanwhile, and hands it on once the program waits again.
TEST(DesktopLoop, ABusyProgramKeepsTheSessionAndItsInputWaits) {
    std::unique_ptr<Automation> automation = session::open_default_session();
    ASSERT_EQ(session::boot_session(*automation), "");
    automation->scheduler().set_watchdog_limit(std::chrono::milliseconds(50));
    ScriptedDisplay host;
    std::string text_after;
    bool finished = false;
    host.then([&] {
        start_inline_task(automation->session(), "BUSY", [&](uint16_t) {
            auto until = thread_cpu_time() + std::chrono::milliseconds(400);
            while (thread_cpu_time() < until) {
            }
            finished = true;
            return 0;
        });
    });
    host.key('Q'); // held while BUSY computes, typed into Notepad afterwards
    host.until([&] { return finished; });
    host.nothing(2);
    host.then([&] {
        HWND edit = 0;
        for (const user::WindowInfo& window :
             user::SessionUser(automation->session()).windows(true))
            if (window.class_name == "EDIT")
                edit = window.hwnd;
        start_inline_task(automation->session(), "READER", [&, edit](uint16_t) {
            char text[64] = "";
            GetWindowText(edit, text, sizeof text);
            text_after = text;
            return 0;
        });
        (void)automation->run_until_idle();
    });
    testing::internal::CaptureStderr();
    run_session_window(*automation, host, frozen_clock);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(finished);
    EXPECT_NE(said.find("w16: BUSY is busy"), std::string::npos) << said;
    EXPECT_TRUE(text_after.starts_with("qWelcome to w16.")) << text_after;
}

// A placeable metafile of `count` ellipses across a 2000x1500 picture: long drawing in a
// single PlayMetaFile, with no wait in between.
std::string many_ellipses(int count) {
    std::string file;
    auto word = [&](uint16_t w) {
        file += static_cast<char>(w & 0xFF);
        file += static_cast<char>(w >> 8);
    };
    auto dword = [&](uint32_t d) {
        word(static_cast<uint16_t>(d));
        word(static_cast<uint16_t>(d >> 16));
    };
    const uint16_t placeable[10] = {0xCDD7, 0x9AC6, 0, 0, 0, 2000, 1500, 1000, 0, 0};
    uint16_t checksum = 0;
    for (uint16_t w : placeable) {
        word(w);
        checksum ^= w;
    }
    word(checksum);
    dword(1 | 9u << 16); // a metafile in memory, its header 9 words
    word(0x300);
    dword(9 + 7u * count + 3); // every word of it
    word(0);
    dword(7); // the largest record
    word(0);
    for (int i = 0; i < count; ++i) {
        dword(7);
        word(0x0418); // Ellipse: bottom, right, top, left
        word(static_cast<uint16_t>(1500 - i % 40));
        word(static_cast<uint16_t>(2000 - i % 50));
        word(static_cast<uint16_t>(i % 40));
        word(static_cast<uint16_t>(i % 50));
    }
    dword(3);
    word(0);
    return file;
}

// A print that computes far past the watchdog's limit makes Kestra a busy program and nothing
// more: the desktop says so, leaves the session alone until the job is done, and the job is
// printed. Kestra answers its next command as before.
TEST(DesktopLoop, ALongPrintKeepsTheSessionAndIsPrinted) {
    std::unique_ptr<Automation> automation = session::open_default_session();
    ASSERT_EQ(session::boot_session(*automation), "");
    Session& session = automation->session();
    std::ofstream(automation->directory() / "C" / "WINDOWS" / "BUSY.WMF", std::ios::binary)
        << many_ellipses(150);
    auto kestra_command = [&](uint16_t command) {
        for (const user::WindowInfo& window : user::SessionUser(session).windows())
            if (window.class_name == "Kestra") {
                SessionScope scope(session);
                return PostMessage(window.hwnd, WM_COMMAND, command, 0) != 0;
            }
        return false;
    };
    std::vector<std::string> seen;
    auto note_dialog = [&] {
        std::optional<user::automation::DialogView> view = dialog(*automation);
        seen.push_back(view ? view->caption : "(none)");
    };

    ScriptedDisplay host;
    // The desktop starts Program Manager, which starts Kestra from the Startup group.
    host.until([&] { return kestra_command(IDM_METAFILEPRINT); });
    host.until([&] { return dialog(*automation).has_value(); });
    host.then([&] {
        note_dialog();
        EXPECT_TRUE(user::automation::type_into_field(session, 1152, "BUSY.WMF").ok());
        // The print takes a few hundred milliseconds of processor time even in an optimised
        // build; the limit is a small part of that.
        automation->scheduler().set_watchdog_limit(std::chrono::milliseconds(10));
    });
    host.key(VK_RETURN); // through the loop, which runs the print
    // While Kestra computes, a turn only asks the scheduler whether it still does.
    bool was_busy = false;
    host.until([&] {
        was_busy |= !automation->scheduler().busy_task().empty();
        return was_busy && automation->scheduler().busy_task().empty();
    });
    host.nothing(2);
    host.then([&] {
        note_dialog();
        kestra_command(IDM_METAFILEPRINT);
    });
    host.nothing(2);
    host.then([&] {
        note_dialog();
        EXPECT_TRUE(user::automation::press_button(session, "Cancel").ok());
    });
    host.nothing(2);
    host.then(note_dialog);
    testing::internal::CaptureStderr();
    run_session_window(*automation, host, frozen_clock);
    std::string said = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(was_busy) << "the print never outran the watchdog";
    EXPECT_NE(said.find("w16: KESTRA is busy"), std::string::npos) << said;
    EXPECT_EQ(seen, (std::vector<std::string>{"Kestra - Metafile->Printer", "(none)",
                                              "Kestra - Metafile->Printer", "(none)"}));
    auto& spooler = session.component<spooler::Spooler>();
    ASSERT_EQ(spooler.jobs().size(), 1u);
    const spooler::PrintJob& job = *spooler.jobs().back();
    EXPECT_EQ(job.document, "Metafile");
    EXPECT_EQ(job.state, spooler::JobState::Printed);
    ASSERT_EQ(job.pages.size(), 1u);
    const gdi::Surface page = job.pages[0].surface();
    int black = 0;
    for (int y = 0; y < page.height(); y += 4)
        for (int x = 0; x < page.width(); x += 4)
            black += page.get(x, y) == 0 ? 1 : 0;
    EXPECT_GT(black, 100) << "the ellipses are on the page";
}

// A program waiting for the world outside (a print server) leaves the desktop going: the next
// turns come while it waits, and its answer reaches it at a later one.
TEST(DesktopLoop, AProgramWaitingForAPrintServerLeavesTheWindowGoing) {
    std::unique_ptr<Automation> automation = session::open_default_session();
    ASSERT_EQ(session::boot_session(*automation), "");
    ScriptedDisplay host;
    auto answer = std::make_shared<std::atomic<bool>>(false);
    bool waiting_seen = false, answered = false;
    host.then([&] {
        start_inline_task(automation->session(), "ASKING", [&](uint16_t) {
            // Work that ends once the test answers, or by itself after twenty seconds.
            answered =
                spooler::wait_outside<bool>(automation->session(), [answer](
                                                                       const std::atomic<int>&) {
                    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                    while (!*answer && std::chrono::steady_clock::now() < end)
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    return answer->load();
                }).value_or(false);
            return 0;
        });
    });
    host.nothing(2);
    host.then([&] {
        waiting_seen = spooler::outside_waits(automation->session()) == 1;
        *answer = true;
    });
    // The answer crosses threads: each turn also gives the outside work a moment of real time,
    // since the loop's turns alone may all pass before that thread is scheduled.
    host.until([&] {
        if (!answered)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return answered;
    });
    run_session_window(*automation, host, frozen_clock);
    EXPECT_TRUE(waiting_seen);
    EXPECT_TRUE(answered);
}

} // namespace
} // namespace w16::host

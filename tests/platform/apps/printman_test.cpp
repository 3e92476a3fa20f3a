#include <windows.h>
#include <w16/api_spooler.h>

#include <chrono>
#include <thread>

#include "kernel/session.h"
#include "kernel/session_settings.h"
#include "platform/apps/app_session.h"
#include "platform/spooler/cups_test_service.h"
#include "spooler/outside_call.h"
#include "spooler/spooler.h"

namespace w16::apps_test {
namespace {

constexpr int kQueue = 100;

// Print Manager's child window (a button by its text, the queue by its class).
user::Rect child_rect(AppSession& s, const std::string& class_name, const std::string& title) {
    for (const user::WindowInfo& w : user::SessionUser(s.session()).windows(true))
        if (w.class_name == class_name && (title.empty() || w.title == title))
            return w.rect;
    ADD_FAILURE() << "no " << class_name << " " << title;
    return {};
}

user::Point button_point(AppSession& s, const std::string& text) {
    user::Rect r = child_rect(s, "BUTTON", text);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A point in line `index` of the queue. Read from outside any task, so that a program waiting
// for a print server meanwhile is left waiting.
user::Point line_point(AppSession& s, int index) {
    SessionScope scope(s.session());
    RECT item{};
    POINT origin{0, 0};
    HWND list = GetDlgItem(FindWindow("PrintMan", nullptr), kQueue);
    SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    ClientToScreen(list, &origin);
    return {origin.x + 40, origin.y + (item.top + item.bottom) / 2};
}

bool click(AppSession& s, user::Point p) {
    return s.steps("click " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n");
}

bool click_button(AppSession& s, const std::string& text) {
    return click(s, button_point(s, text));
}

bool select_line(AppSession& s, int index) {
    return click(s, line_point(s, index));
}

const spooler::PrintJob& job(AppSession& s, int number) {
    return *s.session().component<spooler::Spooler>().job(number);
}

// A screen print through a slow port shows as it is sent; Delete cancels it there and then, the
// program's print call ends with the code for a job the user deleted, and the list says so.
TEST(PrintManager, ListsARunningJobAndDeletesIt) {
    AppSession s;
    ASSERT_TRUE(s.steps("port LPT1: 2000\nstart PRINTMAN.EXE\n"
                        "expect window \"Print Manager\" normal\n"
                        "expect list \"Print Manager\" 100 \"Office Laser on LPT1: [Idle]\" "
                        "\"Fax Modem on COM2: [Idle]\" \"Dot Matrix on LPT3: [Idle]\"\n"
                        "key ctrl+shift+s\nwait 600\n"
                        "expect list \"Print Manager\" 100 \"Office Laser on LPT1: [Printing]\" "
                        "\"  1 Kestra Screen, 1 page, Printing page 1\" "
                        "\"Fax Modem on COM2: [Idle]\" \"Dot Matrix on LPT3: [Idle]\"\n"));
    ASSERT_TRUE(select_line(s, 1));
    ASSERT_TRUE(click_button(s, "&Delete"));
    ASSERT_TRUE(s.steps("expect dialog \"Print Manager\" "
                        "\"Do you want to cancel printing of Kestra Screen?\"\nbutton Yes\n"
                        "wait 600\n"
                        "expect job 1 \"Kestra Screen\" state=cancelled\n"
                        "expect list \"Print Manager\" 100 \"Office Laser on LPT1: [Idle]\" "
                        "\"  1 Kestra Screen, 0 pages, Cancelled\" "
                        "\"Fax Modem on COM2: [Idle]\" \"Dot Matrix on LPT3: [Idle]\"\n"));
    EXPECT_EQ(job(s, 1).status, SP_USERABORT);
    EXPECT_TRUE(job(s, 1).output_file.empty() || !s.automation().read_file(job(s, 1).output_file))
        << "a deleted job writes no file";

    // An ended job leaves the list with Delete, without a question.
    ASSERT_TRUE(select_line(s, 1));
    ASSERT_TRUE(click_button(s, "&Delete"));
    EXPECT_TRUE(s.steps("expect no-dialog\n"
                        "expect list \"Print Manager\" 100 \"Office Laser on LPT1: [Idle]\" "
                        "\"Fax Modem on COM2: [Idle]\" \"Dot Matrix on LPT3: [Idle]\"\n"
                        "expect jobs 1\n"));
    s.as_program([] {
        EXPECT_FALSE(HoldSpoolJob(1, TRUE)) << "an ended job is not held";
        EXPECT_FALSE(DeleteSpoolJob(1)) << "it has left the queue";
        EXPECT_FALSE(DeleteSpoolJob(7)) << "no such job";
        EXPECT_EQ(GetSpoolJobs(nullptr, 0), 0);
    });
}

// A paused printer holds its jobs before their transfer however long they wait, its program's
// abort dialog still there to cancel; Resume lets them go and they print.
TEST(PrintManager, APausedPrinterHoldsItsJobsUntilResumed) {
    AppSession s;
    ASSERT_TRUE(s.steps("port LPT1: 500\nstart PRINTMAN.EXE\n"));
    ASSERT_TRUE(select_line(s, 0));
    ASSERT_TRUE(click_button(s, "&Pause"));
    ASSERT_TRUE(s.steps("expect list \"Print Manager\" 100 \"Office Laser on LPT1: [Paused]\" "
                        "\"Fax Modem on COM2: [Idle]\" \"Dot Matrix on LPT3: [Idle]\"\n"
                        "key ctrl+shift+s\nwait 5000\n"
                        "expect job 1 \"Kestra Screen\" state=running\n"
                        "expect dialog Quillmar \"Printing 'Kestra Screen'\"\n"
                        "expect list \"Print Manager\" 100 \"Office Laser on LPT1: [Paused]\" "
                        "\"  1 Kestra Screen, 1 page, Paused\" "
                        "\"Fax Modem on COM2: [Idle]\" \"Dot Matrix on LPT3: [Idle]\"\n"));
    EXPECT_TRUE(job(s, 1).pages.empty()) << "nothing was sent while the printer was held";

    ASSERT_TRUE(select_line(s, 0));
    ASSERT_TRUE(click_button(s, "&Resume"));
    ASSERT_TRUE(s.steps("wait 1200\nexpect job 1 \"Kestra Screen\" pages=1 state=printed\n"));
    std::string file = job(s, 1).output_file;
    std::string name = file.substr(file.find_last_of("\\/") + 1);
    EXPECT_EQ(name.rfind("0001-LPT1", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".pdf") << name;
    int kb = 0;
    s.as_program([&] {
        SPOOLJOB jobs[4] = {};
        ASSERT_EQ(GetSpoolJobs(jobs, 4), 1);
        kb = static_cast<int>((jobs[0].dwSize + 1023) / 1024);
        EXPECT_GT(jobs[0].dwSize, 0u);
    });
    EXPECT_TRUE(s.steps("expect list \"Print Manager\" 100 \"Office Laser on LPT1: [Idle]\" "
                        "\"  1 Kestra Screen, 1 page, " +
                        std::to_string(kb) + " KB, Printed, " + name +
                        "\" \"Fax Modem on COM2: [Idle]\" \"Dot Matrix on LPT3: [Idle]\"\n"));
    // That line is wider than the list: its horizontal bar reaches the end of it.
    s.as_program([&] {
        HWND list = GetDlgItem(FindWindow("PrintMan", nullptr), kQueue);
        EXPECT_TRUE(GetWindowLong(list, GWL_STYLE) & WS_HSCROLL);
        RECT client{};
        GetClientRect(list, &client);
        short low = 0, high = 0;
        GetScrollRange(list, SB_HORZ, &low, &high);
        HDC dc = GetDC(list);
        HGDIOBJ old = SelectObject(dc, static_cast<HGDIOBJ>(SendMessage(list, WM_GETFONT, 0, 0)));
        char line[640] = {};
        SendMessage(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(line));
        int width = LOWORD(GetTextExtent(dc, line, static_cast<short>(strlen(line))));
        SelectObject(dc, old);
        ReleaseDC(list, dc);
        EXPECT_GE(high + client.right, width);
    });
}

// Office Laser's port connected to a queue of the test's own print server.
void connect_to(AppSession& s, const std::string& server) {
    SessionSettings& settings = s.session().component<SessionSettings>();
    ASSERT_TRUE(settings.set("cups", "Server", server).ok());
    ASSERT_TRUE(settings.set("cups", "Timeout", "30").ok());
    ASSERT_TRUE(settings.set("connections", "LPT1:", "cups:Office").ok());
}

// Line `index` of the queue, read as line_point reads.
std::string queue_line(AppSession& s, int index) {
    SessionScope scope(s.session());
    HWND list = GetDlgItem(FindWindow("PrintMan", nullptr), kQueue);
    char line[640] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(line));
    return line;
}

// A job on a port connected to a host printer goes on to its print server once written: the
// list shows the server's job and its state there as Print Manager hears it, until the printer
// has done with it.
TEST(PrintManager, AJobSentToAHostPrinterShowsItsStateThere) {
    testing::CupsTestService service{{{"Office"}}};
    ASSERT_TRUE(service.ok()) << service.failure();
    AppSession s;
    connect_to(s, service.server());
    ASSERT_TRUE(s.steps("start PRINTMAN.EXE\nkey ctrl+shift+s\nwait 3000\n"));
    // The job's file goes on to the server in the background of the session.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (spooler::outside_waits(s.session()) > 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        s.automation().advance(100);
    }
    ASSERT_TRUE(s.steps("expect job 1 \"Kestra Screen\" state=printed\n"));
    const spooler::PrintJob& printed = job(s, 1);
    ASSERT_GT(printed.host.id, 0) << printed.host.message;
    std::string file = printed.output_file.substr(printed.output_file.find_last_of("\\/") + 1);
    auto line_in = [&](const std::string& state) {
        return "  1 Kestra Screen, 1 page, " +
               std::to_string((std::filesystem::file_size(printed.output_file) + 1023) / 1024) +
               " KB, Sent to Office as job " + std::to_string(printed.host.id) + ", " + state +
               ", " + file;
    };
    ASSERT_TRUE(s.steps("wait 600\n"));
    EXPECT_EQ(queue_line(s, 1), line_in(printed.host.state_text));
    // The server is asked again as the list is refreshed, until the job has printed there.
    end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (printed.host.state_text != "completed" && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(s.steps("wait 500\n"));
    }
    ASSERT_EQ(printed.host.state_text, "completed");
    ASSERT_TRUE(s.steps("wait 600\n"));
    EXPECT_EQ(queue_line(s, 1), line_in("completed"));
    EXPECT_EQ(queue_line(s, 0), "Office Laser on LPT1: [Idle]");
}

// Delete stops a job while its print server has not yet taken it, as it stops one being sent
// through a slow port: the program's print call ends with the code for a job the user deleted.
TEST(PrintManager, DeleteStopsAJobBeingSentToAHostPrinter) {
    testing::BrokenPrintServer silent(0);
    AppSession s;
    connect_to(s, silent.server());
    ASSERT_TRUE(s.steps("start PRINTMAN.EXE\n"));
    // The steps of a script would wait for the server's answer; the person does not.
    user::SessionUser person(s.session());
    person.chord({VK_CONTROL, VK_SHIFT, 'S'});
    s.automation().advance(600);
    ASSERT_EQ(job(s, 1).state, spooler::JobState::Running);
    EXPECT_EQ(queue_line(s, 1), "  1 Kestra Screen, 1 page, Sending to Office");
    person.click(line_point(s, 1));
    person.click(button_point(s, "&Delete"));
    person.key_press(VK_RETURN);
    s.automation().advance(600);
    EXPECT_EQ(job(s, 1).state, spooler::JobState::Cancelled);
    EXPECT_EQ(job(s, 1).status, SP_USERABORT);
    EXPECT_EQ(spooler::outside_waits(s.session()), 0) << "the program waits for the server no more";
    ASSERT_FALSE(job(s, 1).calls.empty());
    EXPECT_EQ(job(s, 1).calls.back().result, SP_USERABORT) << job(s, 1).calls.back().name;
    EXPECT_EQ(queue_line(s, 1), "  1 Kestra Screen, 1 page, Cancelled");
    EXPECT_TRUE(s.steps("expect no-dialog\n"));
}

} // namespace
} // namespace w16::apps_test

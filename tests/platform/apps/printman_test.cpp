#include <windows.h>
#include <w16/api_spooler.h>

#include "platform/apps/app_session.h"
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

bool click_button(AppSession& s, const std::string& text) {
    user::Rect r = child_rect(s, "BUTTON", text);
    return s.steps("click " + std::to_string((r.left + r.right) / 2) + " " +
                   std::to_string((r.top + r.bottom) / 2) + "\n");
}

// Clicks line `index` of the queue.
bool select_line(AppSession& s, int index) {
    RECT item{};
    POINT origin{0, 0};
    s.as_program([&] {
        HWND list = GetDlgItem(FindWindow("PrintMan", nullptr), kQueue);
        SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(index),
                    reinterpret_cast<LPARAM>(&item));
        ClientToScreen(list, &origin);
    });
    return s.steps("click " + std::to_string(origin.x + 40) + " " +
                   std::to_string(origin.y + (item.top + item.bottom) / 2) + "\n");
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

} // namespace
} // namespace w16::apps_test

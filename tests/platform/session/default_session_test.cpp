/*
 * Boots a default session, finds Notepad's edit control and measures kReadmeText line by line in
 * the control's own font. The measuring runs as a task of the session, and the widest line and
 * total height are then held against the control's client area.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <sstream>
#include <string>

#include "kernel/program_start.h"
#include "session/automation.h"
#include "session/default_session.h"
#include "user/session_user.h"

namespace w16::session {
namespace {

// The sample text Notepad opens at boot reads whole in the window it opens in: no line is wider
// than the edit control shows, and every line fits in its height.
TEST(DefaultSession, TheSampleTextReadsWithoutScrolling) {
    std::unique_ptr<Automation> automation = open_default_session();
    ASSERT_EQ(boot_session(*automation), "");
    ASSERT_TRUE(automation->run_until_idle().idle);
    user::SessionUser user(automation->session());
    std::optional<user::WindowInfo> notepad = user.find_window("Notepad - README.TXT");
    ASSERT_TRUE(notepad);
    HWND edit = 0;
    // The control has no title to search for, so its class and its parent's handle pick it out.
    for (const user::WindowInfo& window : user.windows(true))
        if (window.class_name == "EDIT" && window.parent == notepad->hwnd)
            edit = window.hwnd;
    ASSERT_NE(edit, 0);

    std::istringstream text(kReadmeText);
    int widest = 0, lines = 0, line_height = 0;
    RECT client{};
    // The task fills the locals by reference; they are read only after the run_until_idle below.
    start_inline_task(automation->session(), "MEASURE", [&](uint16_t) {
        GetClientRect(edit, &client);
        HDC dc = GetDC(edit);
        // A fresh DC carries the system font, whose widths would say nothing about what the
        // control draws.
        HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessage(edit, WM_GETFONT, 0, 0));
        TEXTMETRIC metrics;
        GetTextMetrics(dc, &metrics);
        line_height = metrics.tmHeight + metrics.tmExternalLeading;
        for (std::string line; std::getline(text, line);) {
            // getline cuts at the line feed only, and a carriage return left behind would be
            // measured as a character.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            ++lines;
            widest = std::max<int>(
                widest, LOWORD(GetTextExtent(dc, line.c_str(), static_cast<short>(line.size()))));
        }
        SelectObject(dc, old);
        ReleaseDC(edit, dc);
        return 0;
    });
    ASSERT_TRUE(automation->run_until_idle().idle);
    // With no lines read, both comparisons below would hold without proving a thing.
    ASSERT_GT(lines, 10);
    EXPECT_LE(widest, client.right - client.left - 4) << "the widest line is cut";
    EXPECT_LE(lines * line_height, client.bottom - client.top) << lines << " lines";
}

} // namespace
} // namespace w16::session

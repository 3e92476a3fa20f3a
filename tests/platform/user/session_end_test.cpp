/*
 * Checks how a Windows session is ended: which windows are asked, in what order, and what a
 * refusal does. The first test calls ExitWindows from one task while three others pump messages,
 * then reads each window's part of the recorded trace. The second drives the booted default
 * session through its dialogs, where both the desktop's question and Notepad's can stop the end.
 */
#include "user_fixture.h"

#include "session/default_session.h"
#include "user/session_user.h"
#include "user/session_end.h"
#include "user/ui_automation.h"

namespace w16::user::testing {
namespace {

class SessionEndTest : public UserFixture {
protected:
    // What each window heard of the end, in order: "?" for WM_QUERYENDSESSION, "end" or
    // "stay" for WM_ENDSESSION.
    std::string heard(HWND hwnd) {
        std::string out;
        for (const Received& r : trace().received) {
            if (r.hwnd != hwnd)
                continue;
            if (r.message == WM_QUERYENDSESSION)
                out += "?";
            else if (r.message == WM_ENDSESSION)
                out += r.wparam ? " end" : " stay";
        }
        return out;
    }
};

// Three programs' windows, the middle one refusing or not: the windows are asked topmost first,
// the refusal stops the questions, and those that agreed hear that the session goes on.
TEST_F(SessionEndTest, EveryWindowIsAskedAndAnyMayRefuse) {
    for (bool refuse : {true, false}) {
        trace().clear();
        HWND top = 0, middle = 0, bottom = 0;
        trace().handlers[WM_QUERYENDSESSION] = [&](HWND hwnd, UINT, WPARAM,
                                                   LPARAM) -> std::optional<LRESULT> {
            // Only the middle window ever refuses; for the others nullopt leaves the question to
            // the usual handling, which agrees.
            if (hwnd == middle && refuse)
                return 0;
            return std::nullopt;
        };
        // Stays -1 if ExitWindows never returns, which is how the successful end is told from a
        // refusal that returns FALSE.
        int answer = -1;
        // The order of the starts matters: each new window is placed above those before it, so the
        // last one made is the first one asked.
        start("bottom", [&] {
            bottom = make_window("Bottom", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
            pump();
            return 0;
        });
        start("middle", [&] {
            middle = make_window("Middle", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 100, 100);
            pump();
            return 0;
        });
        start("top", [&] {
            top = make_window("Top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 100, 100);
            pump();
            return 0;
        });
        run();
        // The call comes from a task of its own, so the three window tasks stay in their pumps and
        // are free to answer.
        start("exit", [&] {
            answer = ExitWindows(0, 0);
            return 0;
        });
        run();
        if (refuse) {
            EXPECT_EQ(answer, FALSE);
            // The top window agreed before the refusal, so it must be told that the session stays.
            // The middle one refused and hears no more, and the bottom one was never asked.
            EXPECT_EQ(heard(top), "? stay");
            EXPECT_EQ(heard(middle), "?");
            EXPECT_EQ(heard(bottom), "");
            EXPECT_FALSE(SessionEnd::of(session()).ended());
        } else {
            EXPECT_EQ(answer, -1) << "the call that ends the session does not return";
            EXPECT_EQ(heard(top), "? end");
            EXPECT_EQ(heard(middle), "? end");
            EXPECT_EQ(heard(bottom), "? end");
            EXPECT_TRUE(SessionEnd::of(session()).ended());
        }
        // Ends the three pumps, so that the tasks holding references to this pass's variables
        // finish before the next pass.
        for (HWND w : {top, middle, bottom})
            PostMessage(w, WM_QUIT, 0, 0);
        run();
    }
}

// Closing the desktop with unsaved work in Notepad: the desktop asks first, then Notepad asks
// about its text, and Cancel there keeps the session with the text.
TEST(DesktopEnd, TheDesktopAsksFirstAndNotepadMayKeepTheSession) {
    std::unique_ptr<Automation> automation = session::open_default_session();
    ASSERT_EQ(session::boot_session(*automation), "");
    automation->run_until_idle();
    Session& session = automation->session();
    SessionUser input(session);
    // Typing changes the text of the open Notepad, without which it would have no reason to ask
    // about saving.
    input.type_text("unsaved ");
    SessionEnd& end = SessionEnd::of(session);

    end.request("Exit Windows", "This will end your Windows session.");
    // The question appears only as the session runs on, so it must be idle before the dialog is
    // looked for.
    automation->run_until_idle();
    std::optional<automation::DialogView> box = automation::topmost_dialog(session);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->caption, "Exit Windows");
    EXPECT_EQ(box->static_texts, (std::vector<std::string>{"This will end your Windows session."}));
    // Cancel on the desktop's own question stops here: Notepad is not asked, and asking() must be
    // false again so that a later request can start afresh.
    ASSERT_TRUE(automation::press_button(session, "Cancel").ok());
    EXPECT_FALSE(automation::topmost_dialog(session)) << "nothing more is asked";
    EXPECT_FALSE(end.asking());

    end.request("Exit Windows", "This will end your Windows session.");
    automation->run_until_idle();
    ASSERT_TRUE(automation::press_button(session, "OK").ok());
    // With the desktop's question answered by OK, the topmost dialog is now Notepad's.
    box = automation::topmost_dialog(session);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->static_texts, (std::vector<std::string>{"Do you want to save the changes?"}));
    // A Cancel from the program has the same effect as one from the desktop: the session goes on
    // and Notepad's window is still there.
    ASSERT_TRUE(automation::press_button(session, "Cancel").ok());
    EXPECT_FALSE(end.ended());
    EXPECT_FALSE(end.asking());
    EXPECT_TRUE(input.find_window("Notepad - README.TXT"));

    end.request("Exit Windows", "This will end your Windows session.");
    automation->run_until_idle();
    ASSERT_TRUE(automation::press_button(session, "OK").ok());
    // No gives up the text and lets Notepad agree, so with both questions answered the session
    // ends.
    ASSERT_TRUE(automation::press_button(session, "No").ok());
    EXPECT_TRUE(end.ended());
}

} // namespace
} // namespace w16::user::testing

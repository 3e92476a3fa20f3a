/*
 * Each test starts a program that calls the library and blocks in a message box, while the test
 * body reads that box from outside through the automation session and presses its OK button. One
 * test runs error codes through the ordinary error box and checks the value the call returns. The
 * other follows a failed assertion through two boxes and then checks which program has ended.
 */
#include "kernel/system_message.h"
#include "quillmar_fixture.h"
#include "user/ui_automation.h"

namespace w16::testing {
namespace {

class ErrorReport : public QuillmarTest {};

TEST_F(ErrorReport, CodesShowTheirTextsInAStopBox) {
    struct Case {
        // 22 lies just past 21, the highest code here with its own text, and -1 just below 0; both
        // must give the fallback text.
        short code;
        const char* text;
    } cases[] = {{0, "Not a Windows DIB file!"},
                 {19, "File Not Found!"},
                 {21, "General Error on call to DIB function"},
                 {22, "Undefined Error!"},
                 {-1, "Undefined Error!"}};
    for (const Case& c : cases) {
        short answer = 0;
        // The call returns only once the box is answered, so answer stays 0 until OK is pressed
        // and is compared after finish().
        start_task([&](const Quillmar& q) { answer = q._DIBERROR(c.code); });
        auto box = user::automation::topmost_dialog(automation.session());
        ASSERT_TRUE(box) << c.code;
        EXPECT_TRUE(box->message_box);
        EXPECT_EQ(box->caption, "Error");
        EXPECT_EQ(box->static_texts, std::vector<std::string>{c.text}) << c.code;
        EXPECT_EQ(box->message_box_style, static_cast<UINT>(MB_OK | MB_ICONSTOP));
        ASSERT_TRUE(user::automation::press_button(automation.session(), "OK").ok());
        finish();
        EXPECT_EQ(answer, IDOK);
    }
}

// A device that reports neither palette entries nor colours (here a context already deleted) fails
// the library's assertion: its box, then the calling program ends; the session and other programs
// go on.
TEST_F(ErrorReport, TheAssertionEndsOnlyTheCallingProgram) {
    // Stays false unless control comes back from the failed assertion into the program.
    bool returned = false;
    start_task([&](const Quillmar& q) {
        HDC gone = CreateCompatibleDC(0);
        ASSERT_NE(gone, 0);
        DeleteDC(gone);
        q._PALENTRIESONDEVICE(gone);
        returned = true;
    });
    auto box = user::automation::topmost_dialog(automation.session());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->caption, "ASSERTION FAILED");
    EXPECT_EQ(box->static_texts,
              std::vector<std::string>{"Expression nColors, File dibutil, Line 787\n"});
    EXPECT_EQ(box->message_box_style, static_cast<UINT>(MB_TASKMODAL | MB_ICONSTOP));
    ASSERT_TRUE(user::automation::press_button(automation.session(), "OK").ok());
    EXPECT_TRUE(automation.run_until_idle().idle);
    const auto& shown = system_messages(automation.session());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().text, "ABNORMAL PROGRAM TERMINATION");
    // The first OK brings up a second box, which needs its own OK before the program is gone.
    box = user::automation::topmost_dialog(automation.session());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->static_texts, std::vector<std::string>{"ABNORMAL PROGRAM TERMINATION"});
    ASSERT_TRUE(user::automation::press_button(automation.session(), "OK").ok());
    EXPECT_TRUE(automation.run_until_idle().idle);
    EXPECT_FALSE(returned);
    EXPECT_FALSE(task_done());
    for (const std::string& name : automation.task_names())
        EXPECT_NE(name, "QTEST");
    // A fresh task can still load and call the library after the other one was ended.
    in_task([](const Quillmar& q) {
        EXPECT_EQ(q.___EXPORTEDSTUB(), 0);
        EXPECT_EQ(q.WEP(0), 1);
    });
}

} // namespace
} // namespace w16::testing

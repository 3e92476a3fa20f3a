/*
 * Opens message boxes from a program in a UiSession and answers them by button or key. MessageBox
 * does not return until its box is answered, so start comes back with the box on the screen, and
 * the test reads it through topmost_dialog. The answer reaches the captured variable after the
 * press, so it is checked after that. Where a program calls MessageBox several times in a row,
 * each answer brings up the next box.
 */
#include <gtest/gtest.h>

#include "control_test_session.h"
#include "kernel/system_message.h"

namespace w16::user::testing {
namespace {

// One row of the table: the arguments for the box, the buttons it must show in order, the one to
// press, and the result MessageBox must then return.
struct Box {
    const char* caption;
    UINT style;
    std::vector<std::string> buttons;
    const char* press;
    short answer;
};

TEST(MessageBox, CaptionButtonsAndAnswers) {
    // The first row passes no caption, for which the box must show "Error". The others cover the
    // remaining button sets, some with an icon flag to show that it does not change the buttons.
    const Box boxes[] = {
        {nullptr, MB_OK | MB_ICONSTOP, {"OK"}, "OK", IDOK},
        {"Kestra", MB_OKCANCEL, {"OK", "Cancel"}, "Cancel", IDCANCEL},
        {"Kestra", MB_ABORTRETRYIGNORE, {"Abort", "Retry", "Ignore"}, "Retry", IDRETRY},
        {"Kestra", MB_YESNOCANCEL | MB_ICONQUESTION, {"Yes", "No", "Cancel"}, "No", IDNO},
        {"Kestra", MB_YESNO, {"Yes", "No"}, "Yes", IDYES},
        {"Kestra", MB_RETRYCANCEL | MB_ICONEXCLAMATION, {"Retry", "Cancel"}, "Retry", IDRETRY},
    };
    for (const Box& box : boxes) {
        UiSession ui;
        short answer = 0;
        ui.start([&] {
            answer =
                MessageBox(0, "This option requires a default printer.", box.caption, box.style);
        });
        auto view = automation::topmost_dialog(ui.session());
        ASSERT_TRUE(view) << box.style;
        EXPECT_TRUE(view->message_box);
        EXPECT_EQ(view->message_box_style, box.style);
        EXPECT_EQ(view->caption, box.caption ? box.caption : "Error");
        EXPECT_EQ(view->static_texts,
                  (std::vector<std::string>{"This option requires a default printer."}));
        // Only buttons are collected, in the order of the controls, and without their mnemonic
        // marks so that they compare with the plain names in the table.
        std::vector<std::string> buttons;
        for (const auto& control : view->controls) {
            if (control.class_name == "BUTTON")
                buttons.push_back(strip_mnemonic(control.text));
        }
        EXPECT_EQ(buttons, box.buttons);
        ASSERT_TRUE(automation::press_button(ui.session(), box.press).ok());
        ui.idle();
        EXPECT_EQ(answer, box.answer) << box.style;
        EXPECT_FALSE(automation::topmost_dialog(ui.session()));
    }
}

TEST(MessageBox, KeysDefaultButtonAndLineBreaks) {
    UiSession ui;
    // The three boxes open one after the other from the same task, so the keys below have to come
    // in this order: each one that is accepted uncovers the next box.
    short answers[3] = {};
    ui.start([&] {
        answers[0] =
            MessageBox(0, "No path specified.\n\nUninstall cancelled.", "Kestra Uninstall", MB_OK);
        answers[1] = MessageBox(0, "Save?", "Kestra", MB_YESNOCANCEL | MB_DEFBUTTON2);
        answers[2] = MessageBox(0, "Save?", "Kestra", MB_YESNO);
    });
    auto view = automation::topmost_dialog(ui.session());
    ASSERT_TRUE(view);
    // The text keeps its line breaks: the label is three lines high.
    const automation::ControlView* label = nullptr;
    for (const auto& c : view->controls)
        if (c.text == "No path specified.\n\nUninstall cancelled.")
            label = &c;
    ASSERT_TRUE(label);
    TEXTMETRIC tm{};
    HDC dc = GetDC(0);
    GetTextMetrics(dc, &tm);
    ReleaseDC(0, dc);
    // The text has two line breaks in a row, so the empty line in the middle counts as the third.
    EXPECT_GE(label->rect.height(), 3 * tm.tmHeight);
    ui.key(VK_ESCAPE); // a lone OK closes on Escape
    ui.key(VK_RETURN); // the second button is the default
    ui.key(VK_ESCAPE); // Yes/No has no Cancel: Escape does nothing
    EXPECT_TRUE(automation::topmost_dialog(ui.session()));
    // Escape left the Yes/No box open, so its answer comes from the mnemonic of No.
    ui.chord(VK_MENU, 'N');
    ui.idle();
    EXPECT_EQ(answers[0], IDOK);
    EXPECT_EQ(answers[1], IDNO);
    EXPECT_EQ(answers[2], IDNO);
}

TEST(MessageBox, TheOwnerOrEveryWindowOfTheTaskIsDisabledWhileItIsOpen) {
    UiSession ui;
    HWND first = 0, second = 0;
    // Holds the enabled state of both windows during the first box (0 and 1) and during the second
    // (2 and 3).
    bool during[4] = {};
    ui.start([&] {
        first = make_logging_window("First");
        second = make_logging_window("Second");
        // With an owner, only that window is disabled. The second call has no owner but
        // MB_TASKMODAL, which disables both windows of the task.
        MessageBox(first, "Owned", "Kestra", MB_OK);
        MessageBox(0, "Task modal", "Kestra", MB_OK | MB_TASKMODAL);
        DestroyWindow(first);
        DestroyWindow(second);
    });
    // The box is centred on the screen, whichever window owns it.
    auto box = automation::topmost_dialog(ui.session());
    ASSERT_TRUE(box);
    RECT r{};
    GetWindowRect(box->window, &r);
    // The middle of a 640 by 480 screen is (320, 240); the height is given more tolerance than the
    // width.
    EXPECT_NEAR((r.left + r.right) / 2, 320, 4);
    EXPECT_NEAR((r.top + r.bottom) / 2, 240, 12);
    during[0] = IsWindowEnabled(first);
    during[1] = IsWindowEnabled(second);
    ui.key(VK_RETURN);
    during[2] = IsWindowEnabled(first);
    during[3] = IsWindowEnabled(second);
    ui.key(VK_RETURN);
    EXPECT_FALSE(during[0]);
    EXPECT_TRUE(during[1]);
    EXPECT_FALSE(during[2]);
    EXPECT_FALSE(during[3]);
}

TEST(MessageBox, TheKernelsOwnMessagesAreMessageBoxes) {
    UiSession ui;
    short answer = 0;
    ui.start([&] {
        // The caller passes just the button set. The system-modal flag checked below is added on
        // the way to the box.
        answer = show_system_message("Application Error", "Out of disk space", MB_OKCANCEL);
    });
    auto view = automation::topmost_dialog(ui.session());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->caption, "Application Error");
    EXPECT_TRUE(view->message_box_style & MB_SYSTEMMODAL);
    // A system-modal box stays above every other window.
    EXPECT_TRUE(GetWindowLong(view->window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    ASSERT_TRUE(automation::press_button(ui.session(), "Cancel").ok());
    ui.idle();
    EXPECT_EQ(answer, IDCANCEL);
}

} // namespace
} // namespace w16::user::testing

// The layout check that the every-dialog walk and the scripts rely on, on dialogs made wrong on
// purpose: each fault a person would see is named, and a sound dialog has none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_test_session.h"
#include "user/dialog.h"
#include "user/dialog_template.h"
#include "user/screen_check.h"

namespace w16::user::testing {
namespace {

// Returning TRUE for WM_INITDIALOG accepts the default focus; FALSE for the rest leaves those
// messages to the dialog's default handling.
BOOL quiet_proc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}

TEST(DialogLayoutProblems, EachFaultIsNamedAndASoundDialogHasNone) {
    struct Case {
        const char* name;
        bool moved_off; // moved partly off the screen once made (making it keeps it on)
        std::vector<DialogItemTemplate> items;
        const char* problem; // a part of the problems expected, or null for none
    };
    auto button = [](int16_t x, int16_t y, int16_t cx, const char* text, uint16_t id) {
        return visible_item(x, y, cx, 14, id, BS_PUSHBUTTON | WS_TABSTOP, "BUTTON", text);
    };
    auto text = [](int16_t x, int16_t y, int16_t cx, int16_t cy, const char* words) {
        return visible_item(x, y, cx, cy, 0xFFFF, SS_LEFT, "STATIC", words);
    };
    // Positions are in dialog units within a dialog of 160 by 80. The overlapping buttons span 4
    // to 44 and 30 to 70 across, and the button at 140 ends at 180, which is 20 beyond the dialog.
    // Each faulty case is matched on a fragment of the message, so the wording around it may
    // change.
    const Case cases[] = {
        {"Sound",
         false,
         {visible_item(4, 4, 100, 40, 0xFFFF, BS_GROUPBOX, "BUTTON", "Orientation"),
          visible_item(10, 16, 80, 12, 101, BS_AUTORADIOBUTTON, "BUTTON", "&Portrait"),
          text(4, 50, 100, 8, "Printing"), button(110, 4, 40, "OK", IDOK)},
         nullptr},
        {"TwoButtonsOverlap",
         false,
         {button(4, 4, 40, "OK", IDOK), button(30, 8, 40, "No", 7)},
         "overlaps"},
        {"AControlBeyondTheDialog", false, {button(140, 4, 40, "OK", IDOK)}, "beyond the dialog"},
        {"AButtonTooNarrowForItsText", false, {button(4, 4, 14, "Cancel", IDCANCEL)}, "narrow"},
        {"ATextTooLowForItsLines",
         false,
         {text(4, 4, 40, 8, "Sending bitmap to the printer now")},
         "too low"},
        {"TheDialogPartlyOffTheScreen", true, {button(4, 4, 40, "OK", IDOK)}, "off the screen"},
    };
    // One session serves all the cases, so each pass has to take its dialog down before the next
    // one makes its own.
    UiSession ui;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogTemplate d;
        d.style = WS_POPUP | WS_VISIBLE | WS_CAPTION;
        d.caption = "Layout";
        d.x = 10;
        d.y = 10;
        d.cx = 160;
        d.cy = 80;
        d.items = c.items;
        HWND dialog = 0;
        ui.start([&] {
            dialog = create_dialog(d, {kInstance, 0, quiet_proc, 0, false, {}});
            // Moved only after creation, since creation would bring it back on the screen.
            // SWP_NOSIZE and SWP_NOZORDER make the zero size and the zero insert-after handle
            // meaningless.
            if (c.moved_off)
                SetWindowPos(dialog, 0, 560, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            MSG msg;
            // Keeps the dialog alive while the test body examines it; GetMessage returns 0 on
            // WM_QUIT and the task goes on to destroy the window.
            while (GetMessage(&msg, 0, 0, 0))
                DispatchMessage(&msg);
            DestroyWindow(dialog);
        });
        ASSERT_NE(dialog, 0);
        std::vector<std::string> problems =
            automation::dialog_layout_problems(ui.session(), dialog);
        // All the problems are joined into one string, so a failure prints everything that was
        // found.
        std::string all;
        for (const std::string& problem : problems)
            all += problem + "; ";
        if (!c.problem)
            EXPECT_EQ(all, "");
        else
            EXPECT_NE(all.find(c.problem), std::string::npos) << all;
        // Ends the message loop above, and idle() lets the task finish. The task refers to locals
        // of this pass, so it must be over before they go.
        PostMessage(dialog, WM_QUIT, 0, 0);
        ui.idle();
    }
}

} // namespace
} // namespace w16::user::testing

/*
 * Installs a fixture library in the session's system folder, then asks for dialogs by name, by
 * number and by an unknown name inside a scheduler task. The results go into captured variables,
 * which are checked once the scheduler is idle.
 */
#include <gtest/gtest.h>

#include "gdi/display.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "platform/kernel/module_fixture.h"
#include "user/controls/control_classes.h"
#include "user/dialog.h"
#include "windows.h"

namespace w16::user {
namespace {

// The fixture library's dialogs: PRINTING names a class no one registered, and the dialog
// numbered 7 has no controls at all.
TEST(DialogResource, TemplatesComeFromAModuleByNameOrNumber) {
    testing::SessionFolder folder;
    folder.install("FIXRES.DLL", "WINDOWS\\SYSTEM");
    Session session(folder.root());
    SessionScope scope(session);
    ASSERT_TRUE(session.component<gdi::Display>().configure(gdi::DisplayKind::Svga, 640, 480).ok());
    register_control_classes(session);
    // Every start value differs from the expected one (1 against 0, 0 against -1, 99 against 0),
    // so a step that never ran fails its check.
    HWND numbered = 0, printing = 1;
    short missing = 0;
    size_t windows_after_refusal = 99;
    session.scheduler().create_task("app", [&]() -> int {
        HINSTANCE library = LoadLibrary("FIXRES.DLL");
        EXPECT_GT(library, 31);
        // The difference to this count shows whether the refused dialog left its frame or any
        // earlier control behind.
        size_t before = session.handles().count(HandleKind::Window);
        printing = CreateDialog(library, "printing", 0, nullptr);
        windows_after_refusal = session.handles().count(HandleKind::Window) - before;
        numbered = CreateDialog(library, MAKEINTRESOURCE(7), 0, nullptr);
        missing = DialogBox(library, "NOSUCH", 0, nullptr);
        if (numbered) {
            // The buffer starts as "x", so the empty string proves that GetWindowText wrote to it.
            char caption[16] = "x";
            GetWindowText(numbered, caption, sizeof caption);
            EXPECT_STREQ(caption, "");
            DestroyWindow(numbered);
        }
        FreeLibrary(library);
        return 0;
    });
    ASSERT_TRUE(session.scheduler().run_until_idle().idle);
    EXPECT_EQ(printing, 0) << "a control of an unknown class refuses the whole dialog";
    EXPECT_EQ(windows_after_refusal, 0u);
    EXPECT_NE(numbered, 0);
    EXPECT_EQ(missing, -1);
}

} // namespace
} // namespace w16::user

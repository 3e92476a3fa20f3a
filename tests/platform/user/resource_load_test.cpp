/*
 * Loads icons, cursors and bitmaps by name from a library installed in a temporary session folder,
 * inside a task, and checks the results once the scheduler is idle.
 */
#include <gtest/gtest.h>

#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "platform/kernel/module_fixture.h"
#include "user/session_user.h"
#include "windows.h"

namespace w16::user {
namespace {

TEST(ResourceLoad, IconsCursorsAndBitmapsComeFromAModulesResources) {
    testing::SessionFolder folder;
    folder.install("FIXRES.DLL", "WINDOWS\\SYSTEM");
    Session session(folder.root());
    SessionScope scope(session);
    BITMAP runs{};
    HICON first = 0, again = 0;
    // Starts as nonzero, so the final 0 must come from the failed load and not from a task that
    // stopped early.
    HBITMAP missing = 1;
    session.scheduler().create_task("app", [&] {
        HINSTANCE library = LoadLibrary("FIXRES.DLL");
        EXPECT_GT(library, 31);
        first = LoadIcon(library, "port");
        // Names are matched without regard to case, and the repeated load must return the same
        // handle.
        again = LoadIcon(library, "PORT");
        EXPECT_EQ(LoadIcon(library, "NOSUCH"), 0);
        HCURSOR cross = LoadCursor(library, "invcross");
        EXPECT_NE(cross, 0);
        SetCursor(cross);
        HBITMAP bitmap = LoadBitmap(library, "RUNS");
        EXPECT_NE(bitmap, 0);
        GetObject(bitmap, sizeof(runs), &runs);
        DeleteObject(bitmap);
        missing = LoadBitmap(library, "NOSUCH");
        // Instance 0 means the system's own resources, so the library's bitmap is not found there
        // while IDI_HAND is.
        EXPECT_EQ(LoadBitmap(0, "RUNS"), 0);
        EXPECT_NE(LoadIcon(0, IDI_HAND), 0);
        return 0;
    });
    ASSERT_TRUE(session.scheduler().run_until_idle().idle);
    EXPECT_NE(first, 0);
    EXPECT_EQ(first, again) << "the same resource gives the same icon";
    EXPECT_GT(runs.bmWidth, 0);
    EXPECT_GT(runs.bmHeight, 0);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(SessionUser(session).cursor_name(), "FIXRES.DLL:INVCROSS");
}

} // namespace
} // namespace w16::user

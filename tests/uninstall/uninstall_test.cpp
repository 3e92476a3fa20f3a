// The uninstaller end to end: Program Manager's Startup item, the installed files and directory,
// and what the user is told on every path.
#include <windows.h>

#include <filesystem>

#include "kernel/program_start.h"
#include "uninstall_fixture.h"

namespace w16::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kInstalled = {"KESTRA.EXE", "KESTRA.HLP", "QUILLMAR.DLL",
                                             "QUILLMAR.INI", "X_KESTRA.EXE"};

std::string installed(const std::string& name) {
    return std::string(kInstallDir) + "\\" + name;
}

TEST_F(UninstallTest, TheDialogAsksForThePathWithTheDefaultFilledIn) {
    boot();
    HWND notepad = 0;
    for (const auto& w : user.windows())
        if (w.title == "Notepad - README.TXT")
            notepad = w.hwnd;
    start();
    auto d = dialog();
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->message_box);
    EXPECT_EQ(d->caption, kCaption);
    EXPECT_EQ(path_field(), "c:\\windows\\kestra");
    EXPECT_EQ(GetFocus(), GetDlgItem(d->window, 101));
    // Owned by the window that had the focus when the program started.
    EXPECT_EQ(GetWindow(d->window, GW_OWNER), notepad);
}

TEST_F(UninstallTest, AnInstallationHoldingOnlyTheProgramGoesWithItsStartupItem) {
    boot();
    EXPECT_EQ(startup_items(), (std::vector<std::string>{"Notepad", "Kestra"}));
    copy_uninstaller_out();
    for (const std::string& name : kInstalled) {
        if (name != "KESTRA.EXE") {
            ASSERT_TRUE(automation->delete_file(installed(name)).ok()) << name;
        }
    }
    start(kCopiedUninstaller);
    press("OK");
    EXPECT_EQ(startup_items(), (std::vector<std::string>{"Notepad"}));
    expect_message_and_close("Uninstall successfully completed.");
    EXPECT_FALSE(fs::exists(host_path(kInstallDir)));
    EXPECT_FALSE(uninstaller_running());
    // Program Manager was asked to minimize the group again after the deletion.
    auto windows = user.windows(true);
    auto group = std::find_if(windows.begin(), windows.end(),
                              [](const user::WindowInfo& w) { return w.title == "Startup"; });
    ASSERT_NE(group, windows.end());
    EXPECT_EQ(group->state, user::WindowState::Minimized);
}

TEST_F(UninstallTest, TheDefaultInstallationIsRemovedByTheCopyInsideIt) {
    boot();
    size_t shared_before = shared_blocks();
    start();
    press("OK");
    expect_message_and_close("Uninstall successfully completed.");
    for (const std::string& name : kInstalled)
        EXPECT_FALSE(automation->file_exists(installed(name))) << name;
    EXPECT_FALSE(fs::exists(host_path(kInstallDir)));
    EXPECT_EQ(startup_items(), (std::vector<std::string>{"Notepad"}));
    EXPECT_TRUE(automation->file_exists("C:\\WINDOWS\\README.TXT"));
    EXPECT_EQ(shared_blocks(), shared_before);
}

} // namespace
} // namespace w16::testing

// The uninstaller end to end: Program Manager's Startup item, the installed files and directory,
// and what the user is told on every path.
#include <windows.h>

#include <direct.h>

#include <filesystem>
#include <functional>

#include "kernel/program_start.h"
#include "kernel/resource.h"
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
    for (const auto& control : d->controls) {
        if (control.id == 101) {
            EXPECT_EQ(control.style & (WS_BORDER | WS_TABSTOP), WS_BORDER | WS_TABSTOP);
            EXPECT_EQ(control.style & (ES_AUTOHSCROLL | ES_CENTER | ES_RIGHT), 0u);
        } else if (control.id == IDOK) {
            EXPECT_EQ(control.text, "OK");
            EXPECT_EQ(control.style & 0x0F, static_cast<DWORD>(BS_DEFPUSHBUTTON));
        } else if (control.id == IDCANCEL) {
            EXPECT_EQ(control.text, "Cancel");
        }
    }
}

TEST_F(UninstallTest, TheProgramSaysWhatItIs) {
    auto info = read_module_file_version(session(), host_path(kUninstaller));
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info->value("FileDescription"), "Kestra Uninstall Program");
    EXPECT_EQ(info->value("FileVersion"), "1.00");
    EXPECT_EQ(info->value("ProductName"), "Kestra");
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

// The file phase stops at the first thing that fails and says so; what went before stays gone.
// The Startup item is gone in every case, since Program Manager was asked before the path was
// looked at.
struct FilePhaseCase {
    const char* name;
    std::function<void(UninstallTest&)> prepare;
    std::string path; // typed into the field; empty keeps the default
    std::string message;
    std::vector<std::string> deleted;
    std::vector<std::string> kept;
};

void PrintTo(const FilePhaseCase& c, std::ostream* os) {
    *os << c.name;
}

class FilePhaseTest : public UninstallTest, public ::testing::WithParamInterface<FilePhaseCase> {};

TEST_P(FilePhaseTest, StopsAtTheFirstFailure) {
    const FilePhaseCase& c = GetParam();
    boot();
    c.prepare(*this);
    if (!uninstaller_running())
        start();
    if (!c.path.empty())
        type_path(c.path);
    press("OK");
    EXPECT_EQ(startup_items(), (std::vector<std::string>{"Notepad"}));
    expect_message_and_close(c.message);
    for (const std::string& name : c.deleted)
        EXPECT_FALSE(automation->file_exists(installed(name))) << name;
    for (const std::string& name : c.kept)
        EXPECT_TRUE(automation->file_exists(installed(name))) << name;
    EXPECT_TRUE(fs::is_directory(host_path(kInstallDir)));
    EXPECT_FALSE(uninstaller_running());
}

void nothing(UninstallTest&) {}

const FilePhaseCase kFilePhaseCases[] = {
    {"NoProgramInTheDirectory",
     nothing,
     "c:\\windows",
     "Invalid path specified.\n\nUninstall cancelled.",
     {},
     kInstalled},
    {"ADirectoryThatIsNoneOfDos",
     nothing,
     "c:\\nowhere",
     "Invalid path specified.\n\nUninstall cancelled.",
     {},
     kInstalled},
    // The listing is in name order: the subdirectory comes after the two KESTRA files.
    {"ASubdirectory",
     [](UninstallTest& t) { fs::create_directory(t.host_path(installed("LOGS"))); },
     "",
     "Unable to delete Kestra files.\n\nUninstall cancelled.",
     {"KESTRA.EXE", "KESTRA.HLP"},
     {"QUILLMAR.DLL", "QUILLMAR.INI", "X_KESTRA.EXE"}},
    {"AReadOnlyFile",
     [](UninstallTest& t) {
         fs::permissions(t.host_path(installed("QUILLMAR.DLL")), fs::perms::owner_write,
                         fs::perm_options::remove);
     },
     "",
     "Unable to delete Kestra files.\n\nUninstall cancelled.",
     {"KESTRA.EXE", "KESTRA.HLP"},
     {"QUILLMAR.DLL", "QUILLMAR.INI", "X_KESTRA.EXE"}},
    // DOS does not remove the current directory of the program that asks, and the uninstaller
    // inherits its starter's.
    {"TheCurrentDirectory",
     [](UninstallTest& t) {
         start_inline_task(t.session(), "STARTER", [](uint16_t) {
             if (_chdir(kInstallDir) != 0)
                 return 1;
             return WinExec(kUninstaller, SW_SHOWNORMAL) > 31 ? 0 : 1;
         });
         t.settle();
     },
     "",
     "Unable to remove Kestra directory.\n\nUninstall not completed successfully.",
     kInstalled,
     {}},
};

INSTANTIATE_TEST_SUITE_P(Uninstall, FilePhaseTest, ::testing::ValuesIn(kFilePhaseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The path is checked only after the exchange with Program Manager, so the item goes even then.
TEST_F(UninstallTest, AnEmptyPathIsRefusedAfterTheStartupItemIsGone) {
    boot();
    start();
    type_path("");
    user.key_press(VK_DELETE);
    settle();
    ASSERT_EQ(path_field(), "");
    press("OK");
    EXPECT_EQ(startup_items(), (std::vector<std::string>{"Notepad"}));
    expect_message_and_close("No path specified.\n\nUninstall cancelled.");
    for (const std::string& name : kInstalled)
        EXPECT_TRUE(automation->file_exists(installed(name))) << name;
}

TEST_F(UninstallTest, EscapeEndsTheProgramWithoutAWord) {
    boot();
    start();
    user.key_press(VK_ESCAPE);
    settle();
    EXPECT_FALSE(dialog());
    EXPECT_FALSE(uninstaller_running());
    EXPECT_EQ(startup_items(), (std::vector<std::string>{"Notepad", "Kestra"}));
    for (const std::string& name : kInstalled)
        EXPECT_TRUE(automation->file_exists(installed(name))) << name;
}

// The field does not scroll: what does not fit its width is not taken, and OK reads what shows.
TEST_F(UninstallTest, ThePathFieldTakesOnlyWhatItsWidthShows) {
    boot();
    start();
    const std::string typed = "c:\\windows\\kestra\\a_directory_name_far_too_long_to_show\\x";
    type_path(typed);
    std::string shown = path_field();
    EXPECT_GT(shown.size(), 10u);
    EXPECT_LT(shown.size(), typed.size());
    EXPECT_EQ(typed.substr(0, shown.size()), shown);
}

TEST_F(UninstallTest, SeveralCopiesRunAtOnce) {
    boot();
    start();
    start();
    int dialogs = 0;
    for (const auto& w : user.windows())
        if (w.title == kCaption && w.state == user::WindowState::Normal)
            ++dialogs;
    EXPECT_EQ(dialogs, 2);
    press("OK");
    expect_message_and_close("Uninstall successfully completed.", Left::Dialog);
    // The other copy is still asking; by now the path it would check is gone.
    press("OK");
    expect_message_and_close("Invalid path specified.\n\nUninstall cancelled.");
    EXPECT_FALSE(uninstaller_running());
}

} // namespace
} // namespace w16::testing

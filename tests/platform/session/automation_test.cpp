#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "session/automation.h"
#include "session/install.h"

namespace w16 {
namespace {

namespace fs = std::filesystem;

TEST(Automation, PutsReadsAndDeletesFilesOfTheSessionsDrives) {
    SessionDescription description;
    description.install = false;
    description.files = {{"C:\\WINDOWS\\README.TXT", "Hello\r\n"}};
    Automation automation(description);
    EXPECT_TRUE(fs::exists(automation.directory() / "C" / "WINDOWS" / "README.TXT"));
    // DOS names do not depend on case, so the small letters find the file put there in capitals.
    EXPECT_EQ(automation.read_file("c:\\windows\\readme.txt"), "Hello\r\n");
    EXPECT_TRUE(automation.file_exists("C:\\WINDOWS\\WIN.INI"));
    ASSERT_TRUE(automation.delete_file("C:\\WINDOWS\\README.TXT").ok());
    EXPECT_FALSE(automation.file_exists("C:\\WINDOWS\\README.TXT"));
    // A missing file gives no value at all, which keeps it apart from an empty one.
    EXPECT_EQ(automation.read_file("C:\\WINDOWS\\README.TXT"), std::nullopt);
}

TEST(Automation, ReadsAndWritesProfilesAsTheProgramsDo) {
    SessionDescription description;
    description.install = false;
    Automation automation(description);
    EXPECT_EQ(automation.profile_string("WIN.INI", "windows", "device"),
              "Office Laser,OFFLASER,LPT1:");
    // A private profile in a directory that does not exist cannot be written.
    EXPECT_FALSE(
        automation.write_profile_string("C:\\NOWHERE\\QUILLMAR.INI", "Kestra", "Hotkey", "6").ok());
    ASSERT_TRUE(automation.write_profile_string("QUILLMAR.INI", "Kestra", "Hotkey", "6").ok());
    // The bare name above was written to the Windows folder, as the full path shows here; section
    // and key match in any case.
    EXPECT_EQ(automation.profile_string("C:\\WINDOWS\\QUILLMAR.INI", "kestra", "hotkey"), "6");
    // Writing no value removes the key, which then reads as "".
    ASSERT_TRUE(
        automation.write_profile_string("QUILLMAR.INI", "Kestra", "Hotkey", std::nullopt).ok());
    EXPECT_EQ(automation.profile_string("QUILLMAR.INI", "Kestra", "Hotkey"), "");
}

TEST(Install, PutsEachModuleWhereItsInstallerWould) {
    // The process number in the name keeps test runs at the same time out of each other's folder.
    fs::path modules = fs::temp_directory_path() / ("w16-modules-" + std::to_string(getpid()));
    fs::create_directories(modules);
    for (const char* name : {"KESTRA.EXE", "QUILLMAR.DLL", "OFFLASER.DRV", "NOTEPAD.EXE"})
        std::ofstream(modules / name) << name;
    const char* previous = std::getenv("W16_MODULE_DIR");
    // A copy is needed, because the setenv below may invalidate the pointer that getenv returned.
    std::string saved = previous ? previous : "";
    setenv("W16_MODULE_DIR", modules.c_str(), 1);
    TempSessionFolder folder = make_temp_session_folder();
    Result<InstallReport> report = install_modules(folder.path());
    // The variable is put back before the first check, since a failing ASSERT leaves the test at
    // once and later tests would see the changed value.
    if (previous)
        setenv("W16_MODULE_DIR", saved.c_str(), 1);
    else
        unsetenv("W16_MODULE_DIR");
    fs::remove_all(modules);

    ASSERT_TRUE(report.ok());
    EXPECT_TRUE(fs::exists(folder.path() / "C/WINDOWS/KESTRA/KESTRA.EXE"));
    EXPECT_TRUE(fs::exists(folder.path() / "C/WINDOWS/KESTRA/QUILLMAR.DLL"));
    EXPECT_TRUE(fs::exists(folder.path() / "C/WINDOWS/SYSTEM/OFFLASER.DRV"));
    EXPECT_TRUE(fs::exists(folder.path() / "C/WINDOWS/NOTEPAD.EXE"));
    // No such file was among the modules: the installer makes it, empty.
    EXPECT_EQ(fs::file_size(folder.path() / "C/WINDOWS/KESTRA/QUILLMAR.INI"), 0u);
    EXPECT_FALSE(fs::exists(folder.path() / "C/WINDOWS/KESTRA/X_KESTRA.EXE"));
    EXPECT_EQ(report->installed.front(), "C:\\WINDOWS\\NOTEPAD.EXE");
}

} // namespace
} // namespace w16

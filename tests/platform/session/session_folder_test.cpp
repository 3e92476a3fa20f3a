/*
 * Checks how a session's folder is made, filled, moved and removed. Each test makes a folder
 * through make_temp_session_folder and reads it back, either as plain files or through a Session
 * opened on it, so the profile functions see what was written. Calling make_session_folder on a
 * folder that already has settings must leave them as they are. The returned guard owns the
 * folder, so paths needed after its end are copied out first. The last test points TMPDIR at a
 * base of its own, because making a folder also clears leftovers beside it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "kernel/session.h"
#include "session/session_folder.h"
#include "w16/api_files.h"

namespace w16 {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SessionFolder, HoldsDriveCTheSpoolFolderAndTheDefaultPrinters) {
    // Declared outside the block so the path can still be checked after the guard has been
    // destroyed.
    fs::path kept;
    {
        TempSessionFolder folder = make_temp_session_folder();
        kept = folder.path();
        for (const char* sub : {"C", "C/WINDOWS", "C/WINDOWS/SYSTEM", "spool"})
            EXPECT_TRUE(fs::is_directory(kept / sub)) << sub;
        EXPECT_TRUE(fs::is_regular_file(kept / "session.ini"));
        EXPECT_EQ(folder.drive_c(), kept / "C");

        // Declared after the guard, so the session and its scope end before the folder is removed.
        Session session(folder.path());
        SessionScope scope(session);
        char buffer[128];
        struct Case {
            const char* section;
            const char* key;
            const char* value;
        };
        const Case cases[] = {
            {"windows", "device", "Office Laser,OFFLASER,LPT1:"},
            {"devices", "Office Laser", "OFFLASER,LPT1:,LPT2:"},
            {"devices", "Fax Modem", "FAXMODEM,COM2:"},
            {"devices", "Dot Matrix", "DOTMATRX,LPT3:"},
            {"PrinterPorts", "Office Laser", "OFFLASER,LPT1:,15,45,LPT2:,15,45"},
            {"PrinterPorts", "Dot Matrix", "DOTMATRX,LPT3:,15,45"},
            {"ports", "LPT3:", ""},
            {"ports", "COM4:", "9600,n,8,1"},
            {"ports", "FILE:", ""},
        };
        for (const Case& c : cases) {
            GetProfileString(c.section, c.key, "missing", buffer, sizeof buffer);
            EXPECT_STREQ(buffer, c.value) << c.section << " " << c.key;
        }
        // A null key asks for the names of the section's keys, each ended by a null. Eight names
        // of five characters and a null make 48, the count returned.
        short n = GetProfileString("ports", nullptr, "", buffer, sizeof buffer);
        // The explicit length matters: compared as a C string, the list would end at LPT1:.
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)),
                  std::string("LPT1:\0LPT2:\0LPT3:\0COM1:\0COM2:\0COM3:\0COM4:\0FILE:\0", 48));

        // The folder goes with its guard, read-only files and all.
        fs::create_directories(kept / "C/WINDOWS/KESTRA");
        // The unnamed stream closes at the end of the statement, before the permissions change.
        std::ofstream(kept / "C/WINDOWS/KESTRA/KESTRA.EXE") << "x";
        fs::permissions(kept / "C/WINDOWS/KESTRA/KESTRA.EXE", fs::perms::owner_read);
    }
    EXPECT_FALSE(fs::exists(kept));
}

TEST(SessionFolder, OptionsGiveOtherProfileLinesAndExistingSettingsAreKept) {
    SessionFolderOptions options;
    // The lines are given without ends; each one, the last included, gets CR LF in the file.
    options.win_ini_lines = std::vector<std::string>{"[windows]", "device="};
    TempSessionFolder folder = make_temp_session_folder(options);
    EXPECT_EQ(contents(folder.path() / "C/WINDOWS/WIN.INI"), "[windows]\r\ndevice=\r\n");

    // This replaces the generated session.ini, so the second make_session_folder would show itself
    // if it wrote its defaults again.
    std::ofstream(folder.path() / "session.ini") << "[display]\r\ndriver=vga\r\n";
    ASSERT_TRUE(make_session_folder(folder.path()).ok());
    EXPECT_EQ(contents(folder.path() / "session.ini"), "[display]\r\ndriver=vga\r\n");
    EXPECT_EQ(contents(folder.path() / "C/WINDOWS/WIN.INI"), "[windows]\r\ndevice=\r\n");

    TempSessionFolder moved = std::move(folder);
    // The source gives up its path on a move, leaving one guard that names the folder.
    EXPECT_TRUE(folder.path().empty());
    EXPECT_TRUE(fs::exists(moved.path() / "C/WINDOWS/WIN.INI"));

    // A folder that cannot be made is refused.
    std::ofstream(moved.path() / "plainfile") << "x";
    // No folder can be made below a regular file, and the failure comes back as a result.
    EXPECT_FALSE(make_session_folder(moved.path() / "plainfile" / "inner").ok());
}

// A temporary session folder carries the process that made it; making one removes the folders
// that killed runs left, and never one of a process still running.
TEST(SessionFolder, ATemporaryFolderRemovesThoseOfEndedRuns) {
    fs::path base = fs::temp_directory_path() / ("w16-base-" + std::to_string(::getpid()));
    fs::create_directories(base);
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    std::string before = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", base.c_str(), 1);
    // The child ends at once and is waited for, so its id belongs to an ended process and not to a
    // zombie. It leaves by _exit so that it runs none of the test program's exit handlers.
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    fs::path crashed = base / ("w16-session-" + std::to_string(child) + "-a1b2c3");
    // The parent's id stands for a process that is still running and is not this one.
    fs::path running = base / ("w16-session-" + std::to_string(::getppid()) + "-d4e5f6");
    for (const fs::path& left : {crashed, running}) {
        fs::create_directories(left / "C" / "WINDOWS");
        std::ofstream(left / "C" / "WINDOWS" / "WIN.INI") << "[windows]\r\n";
    }
    fs::path made;
    {
        TempSessionFolder folder = make_temp_session_folder();
        made = folder.path();
        EXPECT_FALSE(fs::exists(crashed));
        EXPECT_TRUE(fs::exists(running / "C" / "WINDOWS" / "WIN.INI"));
        EXPECT_EQ(made.parent_path(), base);
        EXPECT_TRUE(
            made.filename().string().starts_with("w16-session-" + std::to_string(::getpid()) + "-"))
            << made;
    }
    EXPECT_FALSE(fs::exists(made));
    if (before.empty())
        ::unsetenv("TMPDIR");
    else
        ::setenv("TMPDIR", before.c_str(), 1);
    fs::remove_all(base);
}

} // namespace
} // namespace w16

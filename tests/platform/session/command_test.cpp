/*
 * Runs the built w16 program through the shell and checks its exit code, what it prints and what
 * it does to the folders it is given. CommandFolder sets up a fresh working folder for each test
 * and runs the command there, returning a Ran with the status and both outputs, in which the
 * folder's path reads WORK. Tests that promise that nothing changes take a snapshot of a folder
 * before and after the run and compare the two. The codes seen are 0 for success, 1 for a script
 * that failed, 2 for wrong arguments or input, and 3 for a desktop that cannot open.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/session/session_test_support.h"

namespace w16 {
namespace {

namespace fs = std::filesystem;

// Makes one shell word of any text. Nothing is special inside single quotes except the quote
// itself, so each one closes the quoting, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string quoted(const std::string& word) {
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Ran {
    // Stays at -1, which is no exit code, unless the command exits normally.
    int status = -1;
    std::string out;
    std::string err;
};

// A folder to run the w16 command in, with a script that holds, one that fails, one that does
// not parse, a session made by `w16 setup`, and a folder of someone's own files.
class CommandFolder {
public:
    CommandFolder() : m_folder("command"), m_path(m_folder.path()) {
        fs::create_directories(m_path / "scripts");
        fs::create_directories(m_path / "plain");
        std::ofstream(m_path / "plain" / "letter.txt") << "Dear reader\n";
        std::ofstream(m_path / "good.w16") << "expect jobs 0\nexpect no-dialog\n";
        std::ofstream(m_path / "failing.w16") << "expect jobs 3\n";
        // The mistake is on the second line, so the message has to give the right line number and
        // not just the first.
        std::ofstream(m_path / "bad.w16") << "boot\nexpect jobs x\n";
    }
    const fs::path& path() const { return m_path; }

    // Runs `w16 ARGS...` in the folder; the folder's path reads WORK in what it printed.
    Ran run(const std::vector<std::string>& args, const std::string& env = "") const {
        // env goes in unquoted, because the shell must read it as NAME=value assignments for this
        // one command; a value with a space would be split. The folder, the program and the
        // arguments are quoted.
        std::string command = "cd " + quoted(m_path.string()) + " && " + env + " " +
                              quoted((fs::path(W16_BINARY_DIR) / "w16").string());
        for (const std::string& arg : args)
            command += " " + quoted(arg);
        // Both outputs land in the working folder and are overwritten by the next run, so
        // snapshots are taken of folders below it, not of the folder itself.
        command += " > out.txt 2> err.txt";
        int status = std::system(command.c_str());
        Ran ran;
        // system returns a wait status, from which the exit code has to be taken; anything but a
        // normal exit becomes -1, which no test expects.
        ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        ran.out = shown(session_test::file_bytes(m_path / "out.txt"));
        ran.err = shown(session_test::file_bytes(m_path / "err.txt"));
        return ran;
    }

private:
    std::string shown(std::string text) const {
        std::string work = m_path.string();
        // Each search starts at the beginning again, and the loop ends because WORK does not
        // contain the path it replaces.
        for (size_t at; (at = text.find(work)) != std::string::npos;)
            text.replace(at, work.size(), "WORK");
        return text;
    }
    // Must stay above m_path: members are initialised in the order of their declaration, and
    // m_path is read from this one.
    session_test::ScratchFolder m_folder;
    fs::path m_path;
};

std::string first_line(const std::string& text) {
    // Without a newline find gives npos, and substr then returns the whole text.
    return text.substr(0, text.find('\n'));
}

// Every file below `dir` with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    // Folders are entered too, with a fixed text in place of bytes, so that an added or removed
    // empty folder also makes two snapshots differ.
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        files[fs::relative(entry.path(), dir).string()] =
            entry.is_regular_file() ? session_test::file_bytes(entry.path()) : "(folder)";
    return files;
}

TEST(Command, ArgumentsGiveTheirExitCodeAndFirstLine) {
    CommandFolder folder;
    // The cases below that name "session" need one that exists already.
    ASSERT_EQ(folder.run({"setup", "session"}).status, 0);
    // env holds assignments put before the command, and on_stderr tells which of the two outputs
    // must begin with first_line.
    struct Case {
        std::vector<std::string> args;
        const char* env;
        int status;
        bool on_stderr;
        const char* first_line;
    } cases[] = {
        {{"--help"}, "", 0, false, "usage: w16 COMMAND [ARGUMENTS]"},
        {{"help"}, "", 0, false, "usage: w16 COMMAND [ARGUMENTS]"},
        {{}, "", 2, true, "w16: no command given"},
        {{"frobnicate"}, "", 2, true, "w16: unknown command: frobnicate"},
        {{"run"}, "", 2, true, "w16: run needs a script"},
        {{"run", "--out"}, "", 2, true, "w16: run: --out needs a folder"},
        {{"run", "--frob", "good.w16"}, "", 2, true, "w16: run: unknown option --frob"},
        {{"run", "scripts"}, "", 2, true, "w16: the script scripts is a folder, not a script"},
        {{"run", "missing.w16"}, "", 2, true, "the script missing.w16 cannot be read"},
        {{"run", "--session", "nowhere", "good.w16"},
         "",
         2,
         true,
         "w16: the session folder WORK/nowhere does not exist; make it with: w16 setup nowhere"},
        {{"run", "--session", "plain", "good.w16"},
         "",
         2,
         true,
         "w16: WORK/plain holds no session; make one with: w16 setup DIR"},
        {{"run", "bad.w16"}, "", 2, true, "line 2: expect jobs N: N must be a number, got 'x'"},
        {{"run", "failing.w16"},
         "",
         1,
         true,
         "w16: failing.w16: line 1 failed: expected 3 jobs, saw 0"},
        {{"run", "--session", "session", "good.w16"}, "", 0, false, "line 1: expect jobs 0"},
        {{"setup"}, "", 2, true, "w16: setup needs the folder of the session"},
        {{"setup", "session"},
         "",
         2,
         true,
         "w16: WORK/session already holds a session; nothing was changed. To start again, run"},
        {{"setup", "plain"},
         "",
         2,
         true,
         "w16: WORK/plain holds no session and is not empty: name a new or empty folder"},
        {{"desktop", "plain"},
         "",
         2,
         true,
         "w16: WORK/plain holds no session and is not empty; the desktop opens a session folder, "
         "or makes one in a new or empty folder"},
        {{"desktop", "new"},
         "SDL_VIDEODRIVER=dummy",
         3,
         true,
         "w16: the desktop window cannot open: SDL has only its 'dummy' video driver, which "
         "shows nothing"},
        {{"desktop", "new"},
         "SDL_VIDEODRIVER=offscreen",
         3,
         true,
         "w16: the desktop window cannot open: SDL has only its 'offscreen' video driver, which "
         "shows nothing"},
        {{"desktop", "a", "b"}, "", 2, true, "w16: desktop takes at most one folder"},
    };
    // All cases share one folder and run in order. The desktop is asked twice for the folder
    // "new", so the second answer also depends on the first attempt having left nothing there.
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& arg : c.args)
            line += " " + arg;
        SCOPED_TRACE("w16" + line);
        Ran ran = folder.run(c.args, c.env);
        // Both outputs are added to a failure, since the reason for a wrong status may be in
        // either.
        EXPECT_EQ(ran.status, c.status) << ran.out << ran.err;
        EXPECT_EQ(first_line(c.on_stderr ? ran.err : ran.out), c.first_line) << ran.out << ran.err;
        // Help goes to standard output, and nothing but errors to standard error.
        if (c.status == 0) {
            EXPECT_EQ(ran.err, "");
        }
    }
    // A desktop that could not open made nothing.
    EXPECT_FALSE(fs::exists(folder.path() / "new"));
}

TEST(Command, SetupOnASessionChangesNothingAndResetKeepsThePrintedJobs) {
    CommandFolder folder;
    fs::path session = folder.path() / "session";
    ASSERT_EQ(folder.run({"setup", "session"}).status, 0);
    // One change on drive C and one job in the spool: setup must leave both alone, while a reset
    // may replace only the first.
    std::ofstream(session / "C" / "WINDOWS" / "README.TXT", std::ios::trunc) << "my own notes";
    std::ofstream(session / "spool" / "0001-LPT1-Kestra_Screen.pdf") << "%PDF-1.4 a job";
    std::map<std::string, std::string> before = snapshot(session);

    Ran again = folder.run({"setup", "session"});
    EXPECT_EQ(again.status, 2);
    // The refusal has to name the command that would do it, with the folder as the user typed it.
    EXPECT_NE(again.err.find("w16 setup --reset session"), std::string::npos) << again.err;
    EXPECT_EQ(snapshot(session), before);

    Ran reset = folder.run({"setup", "--reset", "session"});
    EXPECT_EQ(reset.status, 0) << reset.err;
    EXPECT_EQ(first_line(reset.out), "resetting WORK/session: drive C: (WORK/session/C) and "
                                     "session.ini are made anew, the printed jobs in "
                                     "WORK/session/spool stay");
    std::map<std::string, std::string> after = snapshot(session);
    // Only the user's text must be gone. Indexing a map gives "" for a missing name, so presence
    // is checked with count, as for KESTRA.EXE below.
    EXPECT_NE(after["C/WINDOWS/README.TXT"], "my own notes");
    EXPECT_EQ(after["spool/0001-LPT1-Kestra_Screen.pdf"], "%PDF-1.4 a job");
    EXPECT_EQ(after.count("C/WINDOWS/KESTRA/KESTRA.EXE"), 1u);
}

// A program that computes on without waiting stops the run: the log up to its step is printed,
// the step is named, the run exits 1 without a crash and its temporary session is gone.
TEST(Command, AWatchdogStopEndsTheRunCleanly) {
    CommandFolder folder;
    // Given to the command as TMPDIR, so that its temporary session is made here and the test can
    // see at the end whether anything was left.
    fs::create_directories(folder.path() / "tmp");
    // The script names the module without a folder, so it must lie where the command runs.
    fs::copy_file(fs::path(W16_BINARY_DIR) / "modules" / "FIXSPIN.EXE",
                  folder.path() / "FIXSPIN.EXE");
    // The fourth line must not be reached: the expected output ends with the failure of the third.
    std::ofstream(folder.path() / "spin.w16") << "put FIXSPIN.EXE C:\\WINDOWS\\FIXSPIN.EXE\n"
                                                 "boot\n"
                                                 "start \"FIXSPIN.EXE\"\n"
                                                 "expect jobs 0\n";
    // 300 ms is enough to catch a program that never waits and keeps the test short.
    Ran ran = folder.run({"run", "spin.w16"},
                         "W16_WATCHDOG_MS=300 TMPDIR=" + (folder.path() / "tmp").string());
    EXPECT_EQ(ran.status, 1) << ran.out << ran.err;
    EXPECT_EQ(ran.out, "line 1: put FIXSPIN.EXE C:\\WINDOWS\\FIXSPIN.EXE\n"
                       "line 2: boot\n"
                       "line 3: start \"FIXSPIN.EXE\"\n"
                       "  failed: the task FIXSPIN ran too long without waiting (the watchdog "
                       "stopped it)\n");
    EXPECT_NE(ran.err.find("spin.w16: line 3 failed"), std::string::npos) << ran.err;
    // AddressSanitizer heads its reports with this word, so a stop that broke memory would show
    // here in a build that uses it.
    EXPECT_EQ(ran.err.find("ERROR"), std::string::npos) << ran.err;
    EXPECT_TRUE(fs::is_empty(folder.path() / "tmp"));
}

// Two runs of one scenario on one session: each run's printed job has a file of its own in the
// session's spool folder, named by its number, port and document, and the first run's file is
// left as it was.
TEST(Command, TwoRunsOnOneSessionKeepBothRunsPrintedJobs) {
    CommandFolder folder;
    ASSERT_EQ(folder.run({"setup", "session"}).status, 0);
    // A full path, because the command runs in the scratch folder and not in the source tree.
    std::string script =
        (fs::path(W16_SOURCE_DIR) / "tests" / "scenarios" / "print_twice.w16").string();
    fs::path spool = folder.path() / "session" / "spool";
    Ran first = folder.run({"run", "--session", "session", "--out", "out", script});
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    std::map<std::string, std::string> after_first = snapshot(spool);
    // Exactly the same command as before, with the same --out folder, so only the session's own
    // numbering can keep the two jobs apart.
    Ran second = folder.run({"run", "--session", "session", "--out", "out", script});
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    std::map<std::string, std::string> after_second = snapshot(spool);

    EXPECT_EQ(after_first.size(), 1u);
    // This one has to stop the test, because the code below reads a second entry that must exist.
    ASSERT_EQ(after_second.size(), 2u);
    for (const auto& [name, bytes] : after_first)
        EXPECT_EQ(after_second[name], bytes) << name << " was replaced";
    // The map is sorted by name, so the lower number comes first.
    auto names = after_second.begin();
    EXPECT_EQ(names->first, "0001-LPT1-Kestra_Screen.pdf");
    EXPECT_EQ(std::next(names)->first, "0002-LPT1-Kestra_Screen.pdf");
    for (const auto& [name, bytes] : after_second)
        EXPECT_TRUE(bytes.starts_with("%PDF-")) << name;
}

TEST(Command, DesktopOnAFolderOfOtherFilesWritesNothing) {
    CommandFolder folder;
    std::map<std::string, std::string> before = snapshot(folder.path() / "plain");
    // Whatever the display, the folder is refused before anything opens.
    Ran ran = folder.run({"desktop", "plain"}, "SDL_VIDEODRIVER=x11 DISPLAY=:0");
    EXPECT_EQ(ran.status, 2) << ran.err;
    EXPECT_EQ(snapshot(folder.path() / "plain"), before);
    // Nor does the desktop turn the folder it is started in into a session: without a folder
    // it opens the user's own.
    Ran home = folder.run({"desktop"}, "SDL_VIDEODRIVER=dummy HOME=" + folder.path().string() +
                                           "/home W16_SESSION=");
    // The dummy driver stops the desktop with 3, so the run got past the choice of a folder. HOME
    // points to a folder that was never made, and the checks below show that neither it nor a
    // drive C in the working folder has appeared.
    EXPECT_EQ(home.status, 3) << home.err;
    EXPECT_FALSE(fs::exists(folder.path() / "C"));
    EXPECT_FALSE(fs::exists(folder.path() / "home"));
}

} // namespace
} // namespace w16

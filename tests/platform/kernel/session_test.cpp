/*
 * Checks that sessions keep their state apart and that a starting session clears away what dead
 * processes left. In the first test SessionScope chooses which session the Win16 calls act on, so
 * the same calls are made in one session, then in the other, then in the first again. The second
 * test builds file names from the number of an ended process and of a living one, starts a session
 * on the folder, and looks at what is still there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "kernel/leftovers.h"
#include "kernel/session.h"
#include "session/session_folder.h"
#include "windows.h"

namespace w16 {
namespace {

// Two sessions in one process share nothing: atoms, global blocks, profiles and files made in
// one are not seen from the other, and the first still has them afterwards.
TEST(Sessions, TwoSessionsInOneProcessShareNothing) {
    // The folders are declared before the sessions, so they are destroyed after them and each
    // session ends while its folder still exists.
    TempSessionFolder here_folder = make_temp_session_folder();
    TempSessionFolder there_folder = make_temp_session_folder();
    Session here(here_folder.path());
    Session there(there_folder.path());

    ATOM atom = 0;
    HGLOBAL block = 0;
    {
        SessionScope scope(here);
        atom = GlobalAddAtom("Kestra Shared");
        ASSERT_NE(atom, 0);
        block = GlobalAlloc(GHND, 100);
        ASSERT_NE(block, 0);
        ASSERT_TRUE(WriteProfileString("Kestra", "Owner", "here"));
        HFILE file = _lcreat("C:\\ONLY.TXT", 0);
        ASSERT_NE(file, HFILE_ERROR);
        _lclose(file);
    }
    {
        SessionScope scope(there);
        EXPECT_EQ(GlobalFindAtom("Kestra Shared"), 0);
        char name[32] = "";
        // The atom and block numbers from the other session are used here as they are: not only
        // the names but the values too must mean nothing in this session.
        EXPECT_EQ(GlobalGetAtomName(atom, name, sizeof name), 0);
        EXPECT_EQ(GlobalSize(block), 0u);
        EXPECT_EQ(GlobalLock(block), nullptr);
        char owner[16] = "";
        // "nobody" comes back only if the key is not found, so it tells a missing entry from one
        // that leaked over.
        GetProfileString("Kestra", "Owner", "nobody", owner, sizeof owner);
        EXPECT_STREQ(owner, "nobody");
        OFSTRUCT of{};
        EXPECT_EQ(OpenFile("C:\\ONLY.TXT", &of, OF_EXIST), HFILE_ERROR);
    }
    {
        SessionScope scope(here);
        EXPECT_EQ(GlobalFindAtom("Kestra Shared"), atom);
        // At least 100, because an allocator may round the size up.
        EXPECT_GE(GlobalSize(block), 100u);
        char owner[16] = "";
        GetProfileString("Kestra", "Owner", "nobody", owner, sizeof owner);
        EXPECT_STREQ(owner, "here");
        OFSTRUCT of{};
        EXPECT_NE(OpenFile("C:\\ONLY.TXT", &of, OF_EXIST), HFILE_ERROR);
        GlobalFree(block);
    }
}

// A process that has ended, for names whose writer is gone.
long ended_process() {
    // The child leaves through _exit so that it does not run the exit handlers it inherited from
    // the test process. Waiting for it matters: until it is reaped, its number still belongs to a
    // process.
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// A session starts by removing what killed runs left half written in its folder, and only that:
// the names carry their writer, and a file of a live process or of the user stays.
TEST(Sessions, ASessionRemovesWhatKilledRunsLeftBehind) {
    namespace fs = std::filesystem;
    TempSessionFolder folder = make_temp_session_folder();
    std::string gone = std::to_string(ended_process());
    // The parent of the test process stands for another live writer.
    std::string alive = std::to_string(::getppid());
    fs::path c = folder.drive_c();
    // Leftovers in a system folder, in the spool folder and two levels deep, so the search has to
    // go through the whole tree.
    const std::vector<fs::path> left = {
        c / "WINDOWS" / (".w16-aside-" + gone + "-7"),
        folder.path() / "spool" / ("0003-LPT1-Kestra_Screen.pdf.w16-" + gone + ".part"),
        c / "DEEP" / "ER" / (".w16-aside-" + gone + "-1"),
    };
    // Near misses: the first two have a live writer, the third is a user's file, the next two
    // spoil the process number with an x before or after it, and the last is a finished job.
    const std::vector<fs::path> kept = {
        c / "WINDOWS" / (".w16-aside-" + alive + "-7"),
        folder.path() / "spool" / ("0004-LPT1.pdf.w16-" + alive + ".part"),
        c / "NOTES.PART",
        c / (".w16-aside-x" + gone),
        c / ("REPORT.w16-" + gone + "x.part"),
        folder.path() / "spool" / "0005-LPT1.pdf",
    };
    for (const auto& list : {left, kept})
        for (const fs::path& file : list) {
            fs::create_directories(file.parent_path());
            std::ofstream(file) << "bytes";
        }
    { Session session(folder.path()); }
    for (const fs::path& file : left)
        EXPECT_FALSE(fs::exists(file)) << file;
    for (const fs::path& file : kept)
        EXPECT_TRUE(fs::exists(file)) << file;

    fs::path base = folder.path() / "tmp";
    // The inner folder makes sure that a stale folder goes with its contents.
    fs::create_directories(base / ("w16-session-" + gone + "-a1b2c3") / "C");
    fs::create_directories(base / ("w16-session-" + alive + "-d4e5f6"));
    // Without a process number nothing shows that the writer is gone, so this folder stays. The
    // next one has the number but not the prefix asked for.
    fs::create_directories(base / "w16-session-g7h8i9");
    fs::create_directories(base / ("other-" + gone + "-j0"));
    remove_stale_temp_folders(base, "w16-session-");
    EXPECT_FALSE(fs::exists(base / ("w16-session-" + gone + "-a1b2c3")));
    EXPECT_TRUE(fs::exists(base / ("w16-session-" + alive + "-d4e5f6")));
    EXPECT_TRUE(fs::exists(base / "w16-session-g7h8i9"));
    EXPECT_TRUE(fs::exists(base / ("other-" + gone + "-j0")));
}

} // namespace
} // namespace w16

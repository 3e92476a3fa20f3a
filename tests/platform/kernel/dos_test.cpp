/*
 * Checks the DOS-style file calls of the C runtime (search, delete, make and remove directory,
 * current directory and drive, access) on a session whose drives map to host folders. Tests act
 * through DOS paths, then confirm the outcome either through the same calls or by looking at the
 * host folder directly. Failures are read from the caller's error state, which holds a C errno and
 * a DOS error code side by side. Current directories belong to the caller too, so a task and the
 * test body can stand in different places.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "direct.h"
#include "dos.h"
#include "io.h"
#include "kernel/dir_search.h"
#include "kernel/drive_map.h"
#include "kernel/scheduler.h"
#include "kernel/task.h"
#include "platform/kernel/file_fixture.h"
#include "w16/api_files.h"

namespace w16 {
namespace {

namespace fs = std::filesystem;

// One search result reduced to what the tests compare. The defaulted equality lets whole vectors
// be compared, so order counts as well as names and attributes.
struct Found {
    std::string name;
    int attributes;
    bool operator==(const Found&) const = default;
};

// gtest finds this by argument lookup when a comparison fails. Hex keeps the attribute bits
// readable: a read-only file with its archive bit shows as "QUILLMAR.DLL/21".
void PrintTo(const Found& f, std::ostream* os) {
    *os << f.name << "/" << std::hex << f.attributes;
}

class Dos : public FileSessionTest {
protected:
    // Every entry a search returns, in order.
    std::vector<Found> listing(const char* pattern, unsigned short attributes) {
        std::vector<Found> out;
        find_t info{};
        // Any nonzero code ends the loop, so an error such as a missing path gives an empty list
        // just as no match does; tests that care about the code call the search directly.
        for (unsigned short rc = _dos_findfirst(pattern, attributes, &info); rc == 0;
             rc = _dos_findnext(&info))
            out.push_back({info.name, static_cast<unsigned char>(info.attrib)});
        return out;
    }
    // Makes an empty file. The ASSERT leaves only this helper, so a test goes on after a failure
    // here, though it is marked as failed.
    void create(const char* path, short attributes = 0) {
        HFILE file = _lcreat(path, attributes);
        ASSERT_NE(file, HFILE_ERROR);
        _lclose(file);
    }
    // Returns a reference, so a test can reset the error state as well as read it. It belongs to
    // whoever is calling, here the test body.
    DosCallerState& state() { return session.component<DriveMap>().caller(); }
};

TEST(DosLayout, FindStructureHasItsDosLayout) {
    EXPECT_EQ(sizeof(find_t), 43u);
    // The first 21 bytes are the search's own. The 4-byte size sits at 26, which is not a multiple
    // of 4, so the structure must be packed; the 13-byte name at 30 then ends it at 43.
    EXPECT_EQ(offsetof(find_t, attrib), 21u);
    EXPECT_EQ(offsetof(find_t, wr_time), 22u);
    EXPECT_EQ(offsetof(find_t, size), 26u);
    EXPECT_EQ(offsetof(find_t, name), 30u);
}

TEST_F(Dos, ListingReturnsDotEntriesFirstAndFiltersByAttribute) {
    ASSERT_EQ(_mkdir("C:\\WINDOWS\\KESTRA"), 0);
    ASSERT_EQ(_mkdir("C:\\WINDOWS\\KESTRA\\SUB"), 0);
    create("C:\\WINDOWS\\KESTRA\\KESTRA.EXE");
    create("C:\\WINDOWS\\KESTRA\\QUILLMAR.DLL", _A_RDONLY);
    create("C:\\WINDOWS\\KESTRA\\HIDDEN.SYS", _A_HIDDEN);
    create("C:\\WINDOWS\\KESTRA\\CORE.SYS", _A_SYSTEM);
    // Neither name fits the DOS 8.3 form, so both files exist on the host yet must be absent from
    // each listing below.
    put("WINDOWS/KESTRA/not a dos name.txt", "");
    put("WINDOWS/KESTRA/.dotfile", "");

    const int arch = _A_ARCH;
    const int every = _A_SUBDIR | _A_HIDDEN | _A_SYSTEM | _A_RDONLY;
    EXPECT_EQ(listing("C:\\WINDOWS\\KESTRA\\*.*", every),
              (std::vector<Found>{{".", _A_SUBDIR},
                                  {"..", _A_SUBDIR},
                                  {"CORE.SYS", arch | _A_SYSTEM},
                                  {"HIDDEN.SYS", arch | _A_HIDDEN},
                                  {"KESTRA.EXE", arch},
                                  {"QUILLMAR.DLL", arch | _A_RDONLY},
                                  {"SUB", _A_SUBDIR}}));
    // Hidden, system and directory entries appear only when their bit is asked for, but read-only
    // files are returned even to a plain search.
    EXPECT_EQ(listing("c:\\windows\\kestra\\*.*", _A_NORMAL),
              (std::vector<Found>{{"KESTRA.EXE", arch}, {"QUILLMAR.DLL", arch | _A_RDONLY}}));
    EXPECT_EQ(listing("C:\\WINDOWS\\KESTRA\\*.*", _A_SUBDIR),
              (std::vector<Found>{{".", _A_SUBDIR},
                                  {"..", _A_SUBDIR},
                                  {"KESTRA.EXE", arch},
                                  {"QUILLMAR.DLL", arch | _A_RDONLY},
                                  {"SUB", _A_SUBDIR}}));
    EXPECT_EQ(
        listing("C:\\WINDOWS\\KESTRA\\*.SYS", every),
        (std::vector<Found>{{"CORE.SYS", arch | _A_SYSTEM}, {"HIDDEN.SYS", arch | _A_HIDDEN}}));
    // A path without drive or leading backslash starts from the current directory, C:\WINDOWS.
    EXPECT_EQ(listing("KESTRA\\K?STRA.*", 0), (std::vector<Found>{{"KESTRA.EXE", arch}}));

    // The root has no dot entries.
    std::vector<Found> root = listing("C:\\*.*", _A_SUBDIR);
    ASSERT_FALSE(root.empty());
    EXPECT_EQ(root.front(), (Found{"WINDOWS", _A_SUBDIR}));

    find_t info{};
    // An existing directory with no match gives 18 (no more files), while a missing directory
    // gives 3 (path not found).
    EXPECT_EQ(_dos_findfirst("C:\\WINDOWS\\KESTRA\\*.BAK", _A_NORMAL, &info), 18);
    EXPECT_EQ(_dos_findfirst("C:\\WINDOWS\\NOWHERE\\*.*", _A_NORMAL, &info), 3);
    EXPECT_EQ(*_w16_doserrno(), 3);
    EXPECT_EQ(*_w16_errno(), ENOENT);
    EXPECT_EQ(_dos_findfirst("C:\\WINDOWS\\KESTRA\\*.*", _A_VOLID, &info), 18);
}

TEST_F(Dos, AListingSurvivesTheDeletionOfItsEntries) {
    ASSERT_EQ(_mkdir("C:\\WINDOWS\\KESTRA"), 0);
    const char* names[] = {"A.TXT", "B.TXT", "KESTRA.EXE", "QUILLMAR.DLL", "QUILLMAR.INI"};
    for (const char* name : names)
        create((std::string("C:\\WINDOWS\\KESTRA\\") + name).c_str());
    find_t info{};
    int deleted = 0;
    // The volume bit is masked out because a search that asks for it looks for a label and finds
    // no files.
    for (unsigned short rc = _dos_findfirst("C:\\WINDOWS\\KESTRA\\*.*", 0xFF & ~_A_VOLID, &info);
         rc == 0; rc = _dos_findnext(&info)) {
        std::string name = info.name;
        if (name == "." || name == "..")
            continue;
        ASSERT_EQ(_unlink(("C:\\WINDOWS\\KESTRA\\" + name).c_str()), 0) << name;
        ++deleted;
    }
    // Equal to the number of files made, so deleting an entry in mid-search caused none to be
    // skipped.
    EXPECT_EQ(deleted, 5);
    EXPECT_EQ(_rmdir("C:\\WINDOWS\\KESTRA"), 0);
    EXPECT_FALSE(fs::exists(host("WINDOWS/KESTRA")));
    // Running a search to its end releases it; no separate close call is made.
    EXPECT_EQ(session.component<DirectorySearches>().live_count(), 0u);

    // A structure that no search filled finds nothing more.
    find_t stranger{};
    EXPECT_EQ(_dos_findnext(&stranger), 18);
}

TEST_F(Dos, DeletionRefusesReadOnlyFilesAndDirectories) {
    create("C:\\WINDOWS\\LOCKED.TXT", _A_RDONLY);
    create("C:\\WINDOWS\\FREE.TXT");
    ASSERT_EQ(_mkdir("C:\\WINDOWS\\SUB"), 0);
    struct Case {
        const char* path;
        short result;
        int crt;
        int dos;
    };
    // The two codes differ in detail: a missing file and a missing directory are both ENOENT, but
    // DOS tells them apart as 2 and 3. The last row also shows that a relative lower-case name
    // reaches C:\WINDOWS\FREE.TXT.
    const Case cases[] = {
        {"C:\\WINDOWS\\LOCKED.TXT", -1, EACCES, 5},
        {"C:\\WINDOWS\\SUB", -1, EACCES, 5},
        {"C:\\WINDOWS\\MISSING.TXT", -1, ENOENT, 2},
        {"C:\\NODIR\\X.TXT", -1, ENOENT, 3},
        {"free.txt", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared for each row so that an error left by the row before cannot satisfy this one,
        // and so the zeros of the successful row mean something.
        state() = DosCallerState{};
        EXPECT_EQ(w16_remove(c.path), c.result);
        EXPECT_EQ(state().crt_errno, c.crt);
        EXPECT_EQ(state().dos_error, c.dos);
    }
    EXPECT_TRUE(fs::exists(host("WINDOWS/LOCKED.TXT")));
    EXPECT_FALSE(fs::exists(host("WINDOWS/FREE.TXT")));

    // Once the attribute is cleared the file goes.
    unsigned short attributes = 0;
    EXPECT_EQ(_dos_getfileattr("C:\\WINDOWS\\LOCKED.TXT", &attributes), 0);
    // The archive bit was not asked for at creation; a newly created file gets it by itself.
    EXPECT_EQ(attributes, _A_RDONLY | _A_ARCH);
    EXPECT_EQ(_dos_setfileattr("C:\\WINDOWS\\LOCKED.TXT", _A_NORMAL), 0);
    EXPECT_EQ(_unlink("C:\\WINDOWS\\LOCKED.TXT"), 0);
}

TEST_F(Dos, DirectoriesAreMadeInUpperCaseAndRemovedOnlyWhenEmptyAndNotCurrent) {
    EXPECT_EQ(_mkdir("c:\\windows\\NewDir"), 0);
    EXPECT_TRUE(fs::is_directory(host("WINDOWS/NEWDIR")));
    EXPECT_EQ(_mkdir("C:\\WINDOWS\\NEWDIR"), -1);
    EXPECT_EQ(state().crt_errno, EACCES);
    // Only the last component is made, so a missing parent is an error.
    EXPECT_EQ(_mkdir("C:\\NODIR\\CHILD"), -1);
    EXPECT_EQ(state().crt_errno, ENOENT);

    create("C:\\WINDOWS\\NEWDIR\\FILE.TXT");
    EXPECT_EQ(_rmdir("C:\\WINDOWS\\NEWDIR"), -1);
    EXPECT_EQ(state().crt_errno, EACCES);
    EXPECT_EQ(_unlink("C:\\WINDOWS\\NEWDIR\\FILE.TXT"), 0);

    ASSERT_EQ(_chdir("C:\\WINDOWS\\NEWDIR"), 0);
    EXPECT_EQ(_rmdir("C:\\WINDOWS\\NEWDIR"), -1);
    // DOS error 16 marks an attempt to remove the current directory. The directory is empty by
    // now, so that is the only reason left to refuse; stepping out to the parent lets the same
    // removal succeed.
    EXPECT_EQ(state().dos_error, 16);
    ASSERT_EQ(_chdir(".."), 0);
    EXPECT_EQ(_rmdir("NEWDIR"), 0);
    EXPECT_FALSE(fs::exists(host("WINDOWS/NEWDIR")));

    EXPECT_EQ(_rmdir("C:\\"), -1);
    EXPECT_EQ(_rmdir("C:\\WINDOWS\\WIN.INI"), -1);
    EXPECT_EQ(_rmdir("C:\\WINDOWS\\GONE"), -1);
    EXPECT_EQ(state().crt_errno, ENOENT);
}

TEST_F(Dos, ChdirChangesTheDirectoryOfTheNamedDriveNotTheCurrentDrive) {
    char buffer[128];
    // Drives count from 1 for A, so 3 is C and 4 is D.
    EXPECT_EQ(_getdrive(), 3);
    EXPECT_STREQ(_getcwd(buffer, sizeof buffer), "C:\\WINDOWS");

    fs::create_directories(folder.path() / "data" / "REPORTS");
    ASSERT_TRUE(session.component<DriveMap>().map_drive('D', folder.path() / "data").ok());
    EXPECT_EQ(_chdir("d:\\reports"), 0);
    EXPECT_EQ(_getdrive(), 3);
    EXPECT_STREQ(_getcwd(buffer, sizeof buffer), "C:\\WINDOWS");
    // The directory set on D while C was current was remembered and takes effect only now.
    EXPECT_EQ(_chdrive(4), 0);
    EXPECT_STREQ(_getcwd(buffer, sizeof buffer), "D:\\REPORTS");
    unsigned short drive = 0;
    unsigned short drives = 0;
    _dos_getdrive(&drive);
    EXPECT_EQ(drive, 4);
    _dos_setdrive(3, &drives);
    EXPECT_EQ(_getdrive(), 3);
    // The count covers all drive letters, not just the mapped ones.
    EXPECT_EQ(drives, 26);

    EXPECT_EQ(_chdir("SYSTEM"), 0);
    EXPECT_STREQ(_getcwd(buffer, sizeof buffer), "C:\\WINDOWS\\SYSTEM");
    EXPECT_EQ(_chdir("\\"), 0);
    EXPECT_STREQ(_getcwd(buffer, sizeof buffer), "C:\\");
    EXPECT_EQ(_chdir("C:\\MISSING"), -1);
    EXPECT_EQ(state().crt_errno, ENOENT);
    EXPECT_EQ(_chdir("C:\\WINDOWS\\WIN.INI"), -1);
    // Neither E, which is not mapped, nor 0, which names no drive, is accepted, and the current
    // drive stays as it was.
    EXPECT_EQ(_chdrive(5), -1);
    EXPECT_EQ(_chdrive(0), -1);
    EXPECT_EQ(_getdrive(), 3);

    // "C:\" needs four bytes with its terminator, so three are too few.
    EXPECT_EQ(_getcwd(buffer, 3), nullptr);
    EXPECT_EQ(state().crt_errno, ERANGE);
    // With a null buffer the call allocates the result, and the caller must free it.
    char* allocated = _getcwd(nullptr, 0);
    ASSERT_NE(allocated, nullptr);
    EXPECT_STREQ(allocated, "C:\\");
    std::free(allocated);
}

TEST_F(Dos, EachTaskHasItsOwnCurrentDirectories) {
    std::string seen_at_start;
    std::string seen_after;
    Task& task = session.scheduler().create_task("program", [&] {
        char buffer[128];
        seen_at_start = _getcwd(buffer, sizeof buffer);
        _chdir("C:\\");
        seen_after = _getcwd(buffer, sizeof buffer);
        return 0;
    });
    // Set between creation and the first run: the body does not start until the scheduler runs, so
    // its first _getcwd already sees this directory.
    DriveMap::set_task_directory(task, DosPath{'C', {"WINDOWS", "SYSTEM"}});
    ASSERT_TRUE(session.scheduler().run_until_idle().idle);
    EXPECT_EQ(seen_at_start, "C:\\WINDOWS\\SYSTEM");
    EXPECT_EQ(seen_after, "C:\\");
    char buffer[128];
    // The task's move to the root left the test body's own directory alone.
    EXPECT_STREQ(_getcwd(buffer, sizeof buffer), "C:\\WINDOWS");
}

TEST_F(Dos, AccessTellsExistenceAndWritability) {
    create("C:\\WINDOWS\\LOCKED.TXT", _A_RDONLY);
    struct Case {
        const char* path;
        short mode;
        short result;
    };
    // Mode 0 asks for existence, 2 for writing, 4 for reading and 6 for both. A read-only file
    // passes 4 but fails 2, and mode 1 is refused even for a file that exists.
    const Case cases[] = {
        {"WIN.INI", 0, 0},     {"WIN.INI", 6, 0},      {"LOCKED.TXT", 4, 0},
        {"LOCKED.TXT", 2, -1}, {"MISSING.TXT", 0, -1}, {"C:\\WINDOWS\\SYSTEM", 0, 0},
        {"WIN.INI", 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_access(c.path, c.mode), c.result) << c.path << " " << c.mode;
}

} // namespace
} // namespace w16

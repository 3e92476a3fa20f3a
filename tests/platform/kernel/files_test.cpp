/*
 * Drives the Win16 file calls and the path rules beneath them, and checks the answers against what
 * lies on the host's disk. The two DosPath tests need no session: they hand names straight to the
 * resolver and the wildcard matcher. The others run in a fresh session whose current directory
 * starts as C:\WINDOWS, go in through calls such as OpenFile and _lread, and then look from the
 * other side, through host paths, the handle table or the fault switches.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "direct.h"
#include "kernel/dos_path.h"
#include "kernel/drive_map.h"
#include "kernel/file_fault.h"
#include "kernel/file_system.h"
#include "kernel/file_table.h"
#include "kernel/scheduler.h"
#include "kernel/task.h"
#include "platform/kernel/file_fixture.h"
#include "w16/api_files.h"
#include "w16/api_kernel.h"

namespace w16 {
namespace {

namespace fs = std::filesystem;

// One name to resolve and what must come of it. Either expected holds the resolved DOS path, or it
// is null and error says why the name is refused; kind tells whether wildcards may stand in the
// last part.
struct PathCase {
    const char* input;
    const char* expected; // null: the error
    DosError error = DosError::None;
    NameKind kind = NameKind::Plain;
};

TEST(DosPath, ResolvesAgainstTheCurrentDirectoryAndStaysOnItsDrive) {
    CurrentDirectories current;
    current.drive = 'C';
    // Directories are indexed by drive letter from A, so C is slot 2 and D slot 3. With both set,
    // d:notes.txt shows that a drive's own directory is used although C is current.
    current.directories['C' - 'A'] = {"WINDOWS"};
    current.directories['D' - 'A'] = {"DATA"};
    // Grows to 3 + 40 + 20 * 9 = 223 characters. The 40 letters alone would be cut like other long
    // names and the added parts are plain, so the total length is what gets it refused.
    std::string too_long = "C:\\" + std::string(40, 'A');
    for (int i = 0; i < 20; ++i)
        too_long += "\\ABCDEFGH";
    // The rows pin down these rules: '..' at the root stays at the root, a long name is cut to
    // eight plus three (longfilename.text gives LONGFILE.TEX), and a slash counts as a backslash.
    // A bad character in the last part is FileNotFound, in an earlier part PathNotFound.
    const PathCase cases[] = {
        {"C:\\WINDOWS\\KESTRA\\KESTRA.EXE", "C:\\WINDOWS\\KESTRA\\KESTRA.EXE"},
        {"kestra.exe", "C:\\WINDOWS\\KESTRA.EXE"},
        {"system\\..\\win.ini", "C:\\WINDOWS\\WIN.INI"},
        {"..\\autoexec.bat", "C:\\AUTOEXEC.BAT"},
        {"C:\\..\\..\\X", "C:\\X"},
        {"..\\..\\..\\..\\X", "C:\\X"},
        {"c:/windows/./system//OffLaser.drv", "C:\\WINDOWS\\SYSTEM\\OFFLASER.DRV"},
        {"longfilename.text", "C:\\WINDOWS\\LONGFILE.TEX"},
        {"trailing.", "C:\\WINDOWS\\TRAILING"},
        {"/etc/passwd", "C:\\ETC\\PASSWD"},
        {"C:", "C:\\WINDOWS"},
        {"C:\\", "C:\\"},
        {"d:notes.txt", "D:\\DATA\\NOTES.TXT"},
        {"D:\\", "D:\\"},
        {"caf\xe9.txt", "CAF\xc9.TXT"},
        {"*.*", "C:\\WINDOWS\\*.*", DosError::None, NameKind::Pattern},
        {"c:\\windows\\k*.e?e", "C:\\WINDOWS\\K*.E?E", DosError::None, NameKind::Pattern},
        {"", nullptr, DosError::FileNotFound},
        {"a.b.c", nullptr, DosError::FileNotFound},
        {".profile", nullptr, DosError::FileNotFound},
        {"bad|name", nullptr, DosError::FileNotFound},
        {"with space", nullptr, DosError::FileNotFound},
        {"bad|dir\\x", nullptr, DosError::PathNotFound},
        {"*.txt", nullptr, DosError::FileNotFound},
        {"dir*\\x.txt", nullptr, DosError::PathNotFound, NameKind::Pattern},
        {"1:\\x", nullptr, DosError::InvalidDrive},
        {too_long.c_str(), nullptr, DosError::PathNotFound},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.input);
        auto resolved = resolve_dos_path(c.input, current, c.kind);
        if (c.expected) {
            ASSERT_TRUE(resolved.ok());
            // An expected text without a drive is short for one in C:\WINDOWS; the row with the
            // accented letter uses this.
            std::string expected = c.expected;
            if (expected.size() < 2 || expected[1] != ':')
                expected = "C:\\WINDOWS\\" + expected;
            EXPECT_EQ(resolved->text(), expected);
        } else {
            EXPECT_EQ(resolved.error(), c.error);
        }
    }
}

TEST(DosPath, WildcardsMatchAsEightPlusThreeCharacters) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.*", "A.TXT", true},
        {"*.*", "README", true},
        {"*", "README", true},
        {"*", "A.TXT", false},
        {"*.TXT", "A.TXT", true},
        {"*.txt", "A.TXT", true},
        {"?.TXT", "A.TXT", true},
        {"??.TXT", "A.TXT", true},
        {"?.TXT", "AB.TXT", false},
        {"A*.T?T", "ABC.TXT", true},
        {"K*.EXE", "QUILLMAR.DLL", false},
        {"KESTRA*", "KESTRA", true},
        {"KESTRA.*", "KESTRA.EXE", true},
        {"*.*", ".", true},
        {"*.*", "..", true},
        {"*.TXT", "..", false},
        {"ABCDEFGH*.*", "ABCDEFGH.I", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dos_name_matches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

class Files : public FileSessionTest {
protected:
    FileTable& table() { return session.component<FileTable>(); }
    FileFaults& faults() { return session.component<FileFaults>(); }

    // Writes the file through the API and closes it, so the handle returned is already dead and
    // serves only as a number. The path goes through the DOS name rules, unlike put, which uses
    // the host name as given.
    HFILE create(const char* path, const std::string& bytes, short attributes = 0) {
        HFILE file = _lcreat(path, attributes);
        EXPECT_NE(file, HFILE_ERROR);
        EXPECT_EQ(_lwrite(file, bytes.data(), static_cast<UINT>(bytes.size())), bytes.size());
        EXPECT_EQ(_lclose(file), 0);
        return file;
    }
};

TEST_F(Files, NoPathReachesAHostFileOutsideItsDrive) {
    std::ofstream(folder.path() / "OUTSIDE.TXT") << "secret";
    OFSTRUCT of{};
    EXPECT_EQ(OpenFile("C:\\..\\..\\OUTSIDE.TXT", &of, OF_READ), HFILE_ERROR);
    // The surplus '..' parts are dropped at the root, so the name becomes C:\OUTSIDE.TXT, which C
    // does not have: error 2. The structure carries the resolved name although the open failed.
    EXPECT_EQ(of.nErrCode, 2);
    EXPECT_STREQ(of.szPathName, "C:\\OUTSIDE.TXT");

    HFILE made = OpenFile("C:\\..\\..\\X", &of, OF_CREATE | OF_WRITE);
    ASSERT_NE(made, HFILE_ERROR);
    _lclose(made);
    EXPECT_TRUE(fs::exists(host("X")));
    EXPECT_FALSE(fs::exists(folder.path().parent_path() / "X"));

    // Links on the host lead nowhere, for reading and for writing.
    fs::create_directory_symlink(folder.path(), host("LINK"));
    fs::create_symlink(folder.path() / "OUTSIDE.TXT", host("WINDOWS/EVIL.TXT"));
    EXPECT_EQ(OpenFile("C:\\LINK\\OUTSIDE.TXT", &of, OF_READ), HFILE_ERROR);
    // A link among the directories is path not found, 3; a link as the last part is access denied,
    // 5.
    EXPECT_EQ(of.nErrCode, 3);
    EXPECT_EQ(OpenFile("C:\\WINDOWS\\EVIL.TXT", &of, OF_READ), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 5);
    EXPECT_EQ(OpenFile("C:\\WINDOWS\\EVIL.TXT", &of, OF_CREATE | OF_WRITE), HFILE_ERROR);
    EXPECT_EQ(OpenFile("C:\\WINDOWS\\EVIL.TXT", &of, OF_DELETE), HFILE_ERROR);
    EXPECT_EQ(_lcreat("C:\\LINK\\OUTSIDE.TXT", 0), HFILE_ERROR);
    EXPECT_EQ(contents("../OUTSIDE.TXT"), "secret");
}

TEST_F(Files, NamesAreCreatedInUpperCaseAndMatchedWithoutRegardToCase) {
    create("c:\\windows\\MixCase.txt", "abc");
    EXPECT_TRUE(fs::exists(host("WINDOWS/MIXCASE.TXT")));
    // Puts a lower-case name on the disk, which create would not do, so opening LOWER.TXT below
    // works only if the host directory is searched without regard to case.
    put("WINDOWS/lower.txt", "from the host");

    OFSTRUCT of{};
    HFILE file = OpenFile("c:\\WINDOWS\\mixcase.TXT", &of, OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_STREQ(of.szPathName, "C:\\WINDOWS\\MIXCASE.TXT");
    EXPECT_EQ(of.cBytes, sizeof(OFSTRUCT));
    EXPECT_EQ(sizeof(OFSTRUCT), 136u);
    EXPECT_EQ(of.fFixedDisk, 1);
    EXPECT_EQ(of.nErrCode, 0);
    _lclose(file);

    char text[32] = {};
    file = _lopen("LOWER.TXT", READ);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_lread(file, text, sizeof text), 13u);
    EXPECT_STREQ(text, "from the host");
    _lclose(file);

    // The code page's own case pairs fold as lstrcmpi folds them: s caron, y diaeresis.
    create("c:\\\x9A\xFF.txt", "pairs");
    // Neither pair is the ASCII distance of 0x20 apart: 0x9A goes to 0x8A, 0x10 lower, and 0xFF to
    // 0x9F, 0x60 lower. Simple letter arithmetic would miss both.
    EXPECT_TRUE(fs::exists(host("\x8A\x9F.TXT")));
    file = _lopen("C:\\\x8A\x9F.TXT", READ);
    EXPECT_NE(file, HFILE_ERROR);
    _lclose(file);
}

TEST_F(Files, OpenFileStylesAndTheirErrorCodes) {
    create("C:\\WINDOWS\\DATA.BIN", "0123456789");
    OFSTRUCT of{};

    // OF_PARSE only names the file; OF_EXIST opens and closes.
    EXPECT_EQ(OpenFile("new.txt", &of, OF_PARSE), 0);
    EXPECT_STREQ(of.szPathName, "C:\\WINDOWS\\NEW.TXT");
    EXPECT_FALSE(fs::exists(host("WINDOWS/NEW.TXT")));
    EXPECT_NE(OpenFile("data.bin", &of, OF_EXIST), HFILE_ERROR);
    // OF_EXIST answered with something other than HFILE_ERROR, yet the file is closed already, so
    // that answer is no open handle.
    EXPECT_EQ(table().open_count(), 0u);

    struct Case {
        const char* path;
        UINT style;
        UINT error;
    };
    const Case failures[] = {
        {"C:\\WINDOWS\\MISSING.TXT", OF_READ, 2},
        {"C:\\WINDOWS\\MISSING.TXT", OF_EXIST, 2},
        {"C:\\NODIR\\FILE.TXT", OF_READ, 3},
        {"C:\\NODIR\\FILE.TXT", OF_CREATE, 3},
        {"C:\\WINDOWS", OF_READ, 5},
        {"C:\\WINDOWS\\SYSTEM", OF_CREATE, 5},
        {"C:\\WINDOWS\\MISSING.TXT", OF_DELETE, 2},
        {"Q:\\FILE.TXT", OF_READ, 15},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(OpenFile(c.path, &of, c.style), HFILE_ERROR);
        EXPECT_EQ(of.nErrCode, c.error);
    }

    // OF_CREATE empties an existing file.
    HFILE file = OpenFile("C:\\WINDOWS\\DATA.BIN", &of, OF_CREATE | OF_READWRITE);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_llseek(file, 0, 2), 0);
    EXPECT_EQ(_lwrite(file, "xy", 2), 2u);
    _lclose(file);
    EXPECT_EQ(contents("WINDOWS/DATA.BIN"), "xy");

    // OF_REOPEN takes the name the structure holds; OF_VERIFY refuses a file changed since.
    auto stamp = fs::last_write_time(host("WINDOWS/DATA.BIN"));
    // The path argument is null, so the name can come only from szPathName; the same structure has
    // to be kept through the reopens below.
    file = OpenFile(nullptr, &of, OF_REOPEN | OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    _lclose(file);
    file = OpenFile(nullptr, &of, OF_REOPEN | OF_READ | OF_VERIFY);
    ASSERT_NE(file, HFILE_ERROR);
    _lclose(file);
    // Thirty hours is a day and six hours, so both the date and the time of day differ from the
    // recorded ones. Going backwards shows that an older stamp is refused as a changed one.
    fs::last_write_time(host("WINDOWS/DATA.BIN"), stamp - std::chrono::hours(30));
    EXPECT_EQ(OpenFile(nullptr, &of, OF_REOPEN | OF_READ | OF_VERIFY), HFILE_ERROR);
    EXPECT_EQ(table().open_count(), 0u);

    EXPECT_NE(OpenFile("C:\\WINDOWS\\DATA.BIN", &of, OF_DELETE), HFILE_ERROR);
    EXPECT_FALSE(fs::exists(host("WINDOWS/DATA.BIN")));
}

TEST_F(Files, PromptingOpensAskUntilTheFileIsThereOrTheUserGivesUp) {
    FileSystem& files = session.component<FileSystem>();
    std::vector<std::string> asked;
    // Called with the resolved path when the file is missing; true means look again, false gives
    // up. The answers run true, true, false, and the second call first puts DISK2.DAT in place, so
    // that open succeeds without a third question.
    files.set_open_prompt([&](const std::string& path, bool with_cancel) {
        asked.push_back(path + (with_cancel ? " cancel" : ""));
        if (asked.size() == 2)
            put("WINDOWS/DISK2.DAT", "inserted");
        return asked.size() < 3;
    });
    OFSTRUCT of{};
    HFILE file = OpenFile("disk2.dat", &of, OF_READ | OF_PROMPT | OF_CANCEL);
    ASSERT_NE(file, HFILE_ERROR);
    _lclose(file);
    EXPECT_EQ(asked, (std::vector<std::string>{"C:\\WINDOWS\\DISK2.DAT cancel",
                                               "C:\\WINDOWS\\DISK2.DAT cancel"}));
    // The callback counts by the length of this list, so it is emptied to make the next open start
    // from the first answer.
    asked.clear();
    EXPECT_EQ(OpenFile("gone.dat", &of, OF_READ | OF_PROMPT), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 2);
    EXPECT_EQ(asked.size(), 3u);
    asked.clear();
    EXPECT_EQ(OpenFile("gone.dat", &of, OF_READ), HFILE_ERROR);
    EXPECT_TRUE(asked.empty());
}

TEST_F(Files, BareNamesAreFoundInTheWindowsAndSystemDirectories) {
    put("WINDOWS/SYSTEM/OFFLASER.DRV", "driver");
    // Makes the root the current directory. The driver is not there, so the search has to go on to
    // the system directory.
    ASSERT_EQ(_chdir("C:\\"), 0);
    OFSTRUCT of{};
    EXPECT_NE(OpenFile("offlaser.drv", &of, OF_EXIST), HFILE_ERROR);
    EXPECT_STREQ(of.szPathName, "C:\\WINDOWS\\SYSTEM\\OFFLASER.DRV");
    EXPECT_EQ(OpenFile("C:\\OFFLASER.DRV", &of, OF_EXIST), HFILE_ERROR);
}

TEST_F(Files, ReadsAndWritesTakeSixteenBitCounts) {
    std::vector<char> data(70000);
    // The i / 251 term tells bytes 65536 apart from each other: i * 7 alone repeats every 256
    // bytes, but 65536 / 251 adds 261 or 262, which is 5 or 6 in a byte. A write that wrapped at
    // 64 KB onto the start would be seen.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + i / 251);
    HFILE file = _lcreat("C:\\WINDOWS\\BIG.DAT", 0);
    ASSERT_EQ(file, FileTable::kFirstHandle);
    EXPECT_EQ(_hwrite(file, data.data(), 70000), 70000);
    EXPECT_EQ(_llseek(file, 0, 0), 0);

    std::vector<char> back(65535);
    EXPECT_EQ(_lread(file, back.data(), 65535), 65535u);
    EXPECT_EQ(std::memcmp(back.data(), data.data(), 65535), 0);
    EXPECT_EQ(_lread(file, back.data(), 65535), 70000u - 65535u);
    EXPECT_EQ(_lread(file, back.data(), 10), 0u);

    EXPECT_EQ(_llseek(file, -100, 2), 69900);
    EXPECT_EQ(_llseek(file, -1, 0), -1);
    EXPECT_EQ(_llseek(file, 0, 1), 69900); // a refused seek leaves the position
    EXPECT_EQ(_llseek(file, 0, 3), -1);
    // A write of no bytes cuts the file at the position.
    EXPECT_EQ(_lwrite(file, data.data(), 0), 0u);
    // The refused seeks left the position at 69900, so the empty write cut off the last 100 bytes;
    // a successful seek in between would have moved the cut.
    EXPECT_EQ(_llseek(file, 0, 2), 69900);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(fs::file_size(host("WINDOWS/BIG.DAT")), 69900u);
}

TEST_F(Files, HandlesAreCheckedAndAccessIsHonoured) {
    create("C:\\WINDOWS\\A.TXT", "abc");
    char byte = 0;
    for (HFILE bad : {HFILE(0), HFILE(4), HFILE(5), HFILE(300), HFILE(HFILE_ERROR)}) {
        EXPECT_EQ(_lread(bad, &byte, 1), HFILE_ERROR);
        EXPECT_EQ(_lwrite(bad, &byte, 1), HFILE_ERROR);
        EXPECT_EQ(_llseek(bad, 0, 0), -1);
        EXPECT_EQ(_lclose(bad), HFILE_ERROR);
    }
    // The 32-bit results of a failure compare equal to HFILE_ERROR as the 16-bit ones do.
    EXPECT_TRUE(_llseek(4, 0, 0) == HFILE_ERROR);
    EXPECT_TRUE(_hread(4, &byte, 1) == HFILE_ERROR);
    EXPECT_FALSE(_llseek(4, 0, 0) != HFILE_ERROR);
    HFILE reader = _lopen("A.TXT", READ);
    HFILE writer = _lopen("A.TXT", WRITE);
    ASSERT_NE(reader, HFILE_ERROR);
    ASSERT_NE(writer, HFILE_ERROR);
    EXPECT_NE(reader, writer);
    EXPECT_EQ(_lwrite(reader, "x", 1), HFILE_ERROR);
    EXPECT_EQ(_lread(writer, &byte, 1), HFILE_ERROR);
    EXPECT_EQ(_lread(reader, nullptr, 1), HFILE_ERROR);
    EXPECT_EQ(_lopen("A.TXT", 3), HFILE_ERROR);
    EXPECT_EQ(_lclose(reader), 0);
    EXPECT_EQ(_lclose(reader), HFILE_ERROR);
    EXPECT_EQ(_lclose(writer), 0);
}

TEST_F(Files, AReadOnlyFileCannotBeWrittenOrDeleted) {
    // The handle that creates a read-only file may still write it.
    HFILE file = _lcreat("C:\\WINDOWS\\LOCKED.TXT", 1);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_lwrite(file, "kept", 4), 4u);
    _lclose(file);

    OFSTRUCT of{};
    EXPECT_EQ(_lopen("LOCKED.TXT", WRITE), HFILE_ERROR);
    EXPECT_EQ(_lopen("LOCKED.TXT", READ_WRITE), HFILE_ERROR);
    // Creating over an existing file would empty it, so it is refused like a write; the end of the
    // test checks that the contents survived.
    EXPECT_EQ(_lcreat("LOCKED.TXT", 0), HFILE_ERROR);
    EXPECT_EQ(OpenFile("LOCKED.TXT", &of, OF_CREATE | OF_WRITE), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 5);
    EXPECT_EQ(OpenFile("LOCKED.TXT", &of, OF_DELETE), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 5);
    HFILE reader = _lopen("LOCKED.TXT", READ);
    EXPECT_NE(reader, HFILE_ERROR);
    _lclose(reader);
    EXPECT_EQ(contents("WINDOWS/LOCKED.TXT"), "kept");
}

TEST_F(Files, HandlesRunOutCleanlyAndComeBack) {
    create("C:\\WINDOWS\\A.TXT", "abc");
    std::vector<HFILE> open;
    for (HFILE file; (file = _lopen("A.TXT", READ)) != HFILE_ERROR;)
        open.push_back(file);
    EXPECT_EQ(open.size(), size_t{FileTable::kLastHandle - FileTable::kFirstHandle + 1});
    OFSTRUCT of{};
    EXPECT_EQ(OpenFile("A.TXT", &of, OF_READ), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 4);
    EXPECT_NE(OpenFile("A.TXT", &of, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(_lclose(open[3]), 0);
    // With the other handles still open, the slot just closed is the only free one, so its number
    // has to come back.
    EXPECT_EQ(_lopen("A.TXT", READ), open[3]);
}

// Whether the task returns or FatalAppExit ends it deep inside a call, its files are closed and
// what lived on its stack is destroyed; the caller's own file stays open.
TEST_F(Files, FilesOfATaskAreClosedWhenItEnds) {
    create("C:\\WINDOWS\\SHARED.TXT", "x");
    HFILE mine = _lopen("SHARED.TXT", READ);
    ASSERT_NE(mine, HFILE_ERROR);
    struct Counted {
        int& count;
        ~Counted() { ++count; }
    };
    enum class Ending { Return, FatalAppExit };
    for (Ending ending : {Ending::Return, Ending::FatalAppExit}) {
        SCOPED_TRACE(static_cast<int>(ending));
        HFILE theirs = 0;
        int destroyed = 0;
        bool went_on = false;
        // Held in a std::function so that the lambda can call itself. From depth 3 it goes down to
        // 0, which makes four frames, each with a live Counted when FatalAppExit is called at the
        // bottom.
        std::function<void(int)> nested = [&](int depth) {
            Counted frame{destroyed};
            if (depth > 0)
                return nested(depth - 1);
            if (ending == Ending::FatalAppExit)
                FatalAppExit(0, "ABNORMAL PROGRAM TERMINATION");
        };
        session.scheduler().create_task("opener", [&] {
            theirs = _lopen("SHARED.TXT", READ);
            // This handle is kept nowhere, so only the end of the task can close the file.
            _lopen("SHARED.TXT", READ);
            nested(3);
            went_on = true;
            return 0;
        });
        ASSERT_TRUE(session.scheduler().run_until_idle().idle);
        EXPECT_NE(theirs, HFILE_ERROR);
        EXPECT_EQ(went_on, ending == Ending::Return);
        EXPECT_EQ(destroyed, 4);
        EXPECT_EQ(table().open_count(), 1u);
        EXPECT_EQ(table().find(theirs), nullptr);
        EXPECT_NE(table().find(mine), nullptr);
    }
}

TEST_F(Files, WindowsAndSystemDirectoriesReportTheSizeTheyNeed) {
    struct Case {
        UINT size;
        UINT result;
        const char* text; // null: the buffer is left alone
    };
    // C:\WINDOWS has 10 characters and needs 11 with its terminator. A size of 10 is too small, so
    // the answer is the 11 needed and the buffer keeps its '#'; from 11 up the answer is the
    // length alone, 10.
    const Case windows[] = {
        {0, 11, nullptr}, {10, 11, nullptr}, {11, 10, "C:\\WINDOWS"}, {128, 10, "C:\\WINDOWS"}};
    for (const Case& c : windows) {
        char buffer[128];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(GetWindowsDirectory(buffer, c.size), c.result) << c.size;
        if (c.text)
            EXPECT_STREQ(buffer, c.text);
        else
            EXPECT_EQ(buffer[0], '#');
    }
    char buffer[128];
    EXPECT_EQ(GetSystemDirectory(buffer, 17), 18u);
    EXPECT_EQ(GetSystemDirectory(buffer, 127), 17u);
    EXPECT_STREQ(buffer, "C:\\WINDOWS\\SYSTEM");
}

TEST_F(Files, TemporaryNamesAndDriveTypes) {
    char first[144];
    char second[144];
    short a = GetTempFileName(0, "kes", 0, first);
    short b = GetTempFileName(0, "kes", 0, second);
    EXPECT_NE(a, 0);
    EXPECT_NE(b, 0);
    EXPECT_STRNE(first, second);
    EXPECT_EQ(std::strncmp(first, "C:\\~KES", 7), 0);
    EXPECT_EQ(_lopen(first, READ) != HFILE_ERROR, true);

    // A number given by the caller is used as it is: the prefix is cut to three letters, 12AB
    // follows in hex, and no file is made.
    EXPECT_EQ(GetTempFileName(TF_FORCEDRIVE | 'C', "abcdef", 0x12AB, first), 0x12AB);
    EXPECT_STREQ(first, "C:\\~ABC12AB.TMP");
    EXPECT_FALSE(fs::exists(host("~ABC12AB.TMP")));

    fs::create_directories(folder.path() / "netshare");
    ASSERT_TRUE(session.component<DriveMap>()
                    .map_drive('N', folder.path() / "netshare", DriveType::Remote)
                    .ok());
    // Drives count from A as 0, so 2 is C and 'N' - 'A' is 13. Drive 0 is not mapped and 26 is one
    // past Z; both answer 0.
    EXPECT_EQ(GetDriveType(2), DRIVE_FIXED);
    EXPECT_EQ(GetDriveType('N' - 'A'), DRIVE_REMOTE);
    EXPECT_EQ(GetDriveType(0), 0u);
    EXPECT_EQ(GetDriveType(26), 0u);
}

TEST_F(Files, InjectedFaultsFailOperationsAndCutWrites) {
    create("C:\\WINDOWS\\A.TXT", "abc");
    // Set only after A.TXT exists, since creating it would have used up faults. OpenFile spends
    // one and _lopen the other, so the third open succeeds.
    faults().fail_next_operations(2, DosError::SharingViolation);
    OFSTRUCT of{};
    EXPECT_EQ(OpenFile("A.TXT", &of, OF_READ), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 32);
    EXPECT_EQ(_lopen("A.TXT", READ), HFILE_ERROR);
    HFILE file = _lopen("A.TXT", READ_WRITE);
    ASSERT_NE(file, HFILE_ERROR);

    // A write stops after 40 more bytes.
    std::string hundred(100, 'z');
    faults().fail_writes_after(40);
    EXPECT_EQ(_llseek(file, 0, 2), 3);
    // The call reports failure although its first 40 bytes reached the file, so the next write
    // goes on at 43 and the size ends at 53.
    EXPECT_EQ(_lwrite(file, hundred.data(), 100), HFILE_ERROR);
    EXPECT_EQ(_lwrite(file, hundred.data(), 10), 10u); // the fault is spent
    _lclose(file);
    EXPECT_EQ(fs::file_size(host("WINDOWS/A.TXT")), 3u + 40u + 10u);

    // A full drive takes no byte and no directory.
    faults().set_drive_full('C', true);
    file = _lcreat("C:\\WINDOWS\\FULL.TXT", 0);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_lwrite(file, hundred.data(), 100), HFILE_ERROR);
    _lclose(file);
    EXPECT_EQ(fs::file_size(host("WINDOWS/FULL.TXT")), 0u);
    FileSystem& files = session.component<FileSystem>();
    auto big = files.resolve("C:\\WINDOWS\\BIG.TXT");
    ASSERT_TRUE(big.ok());
    EXPECT_EQ(files.replace_file(*big, hundred).error(), DosError::DiskFull);
    faults().clear();
    EXPECT_TRUE(files.replace_file(*big, hundred).ok());
}

} // namespace
} // namespace w16

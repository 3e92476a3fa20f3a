/*
 * Tests of the profile calls, which read and write INI files, run on a session whose drive C: lies
 * in a host folder. They call the 16-bit API and compare its results and, where writing matters,
 * the bytes on the host, so that memory and disk are checked against each other. Outside a task a
 * write is on the disk when the call returns, and a failure is its result. Inside a task it stays
 * pending until the task waits, yields or flushes, and a failure comes later as a system message.
 * The task tests therefore drive the scheduler themselves, and FileFaults makes chosen file
 * operations fail.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kernel/file_fault.h"
#include "kernel/profile.h"
#include "kernel/profile_store.h"
#include "kernel/scheduler.h"
#include "kernel/system_message.h"
#include "platform/kernel/file_fixture.h"
#include "w16/api_dialogs.h"
#include "w16/api_files.h"

namespace w16 {
namespace {

namespace fs = std::filesystem;

// The zero-separated names of a list result, and whether it ends with two zeros.
std::vector<std::string> names_of(const char* buffer, short length) {
    // In a list that fits, the length counts each name's zero but not the closing one: for the
    // three default printers i goes 0, 13, 23, 34 and stops at length 34. In a cut list the last
    // name's zero lies just past the length, and the string still ends there. An empty name moves
    // i on by one, so the loop ends on odd input too.
    std::vector<std::string> out;
    for (short i = 0; i < length;) {
        std::string name(buffer + i);
        out.push_back(name);
        i = static_cast<short>(i + name.size() + 1);
    }
    return out;
}

// The keys of [Numbers] are cases of the integer test, and the uneven spacing and the quotes are
// there because reading has to strip them. The listing test expects exactly these two sections in
// this order, so a section added here changes its result.
const char* kKestraIni = "; Kestra's settings\r\n"
                         "[Kestra]\r\n"
                         "Hotkey = 3 \r\n"
                         "fax=\"Fax Modem on COM2:\"\r\n"
                         "\r\n"
                         "; printers follow\r\n"
                         "[Numbers]\r\n"
                         "small=12\r\n"
                         "minus=-1\r\n"
                         "top=65535\r\n"
                         "wrap=70000\r\n"
                         "lowest=-32768\r\n"
                         "padded=  42  \r\n"
                         "trailing=7abc\r\n"
                         "text=abc\r\n"
                         "empty=\r\n"
                         "quoted=\"5\"\r\n"
                         "plus=+9\r\n";

// Each test begins with the same QUILLMAR.INI in the Windows directory and may change it freely.
class Profiles : public FileSessionTest {
protected:
    void SetUp() override { put("WINDOWS/QUILLMAR.INI", kKestraIni); }
    std::string read(const char* section, const char* key, const char* fallback = "",
                     const char* file = "QUILLMAR.INI") {
        char buffer[256];
        short n = GetPrivateProfileString(section, key, fallback, buffer, sizeof buffer, file);
        // The count returned for a string leaves out the closing zero, so it equals strlen. A
        // value of more than 255 characters would come back cut and still pass this check.
        EXPECT_EQ(n, static_cast<short>(std::strlen(buffer)));
        return buffer;
    }
};

TEST_F(Profiles, ANullKeyListsEveryKeyCutToTheBuffer) {
    // The default WIN.INI's printers: "Office Laser\0Fax Modem\0Dot Matrix\0\0" is 34 + 1.
    char buffer[64];
    short n = GetProfileString("devices", nullptr, "", buffer, sizeof buffer);
    // 13 + 10 + 11 = 34: the count takes in the zero after Dot Matrix but not the zero that closes
    // the list.
    EXPECT_EQ(n, 34);
    EXPECT_EQ(names_of(buffer, n),
              (std::vector<std::string>{"Office Laser", "Fax Modem", "Dot Matrix"}));
    EXPECT_EQ(buffer[34], 0);
    EXPECT_EQ(buffer[35], 0);

    // A list that fits ends with its last name's zero and one more; a list that is cut ends
    // with two zeros at the end of the buffer.
    struct Case {
        short size;
        short result;
        const char* kept;  // the bytes of the result
        short second_zero; // where the two zeros end
    };
    // A cut list keeps size - 2 bytes. Size 34 is one short of the 35 bytes needed, so 32 stay and
    // the last name loses its x. At size 15 the 13 bytes kept happen to end with a name's own
    // zero, and the two closing zeros follow at 13 and 14.
    const Case cases[] = {
        {64, 34, "Office Laser\0Fax Modem\0Dot Matrix", 34},
        {35, 34, "Office Laser\0Fax Modem\0Dot Matrix", 34},
        {34, 32, "Office Laser\0Fax Modem\0Dot Matri", 33},
        {15, 13, "Office Laser\0", 14},
        {14, 12, "Office Laser", 13},
        {5, 3, "Off", 4},
        {2, 0, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // The fill makes an overrun visible: the byte after the second zero must still be '#'.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(GetProfileString("DEVICES", nullptr, "", buffer, c.size), c.result);
        // memcmp, because the kept bytes have zeros between the names, where a string compare
        // would stop.
        EXPECT_EQ(std::memcmp(buffer, c.kept, c.result), 0);
        EXPECT_EQ(buffer[c.second_zero - 1], 0);
        EXPECT_EQ(buffer[c.second_zero], 0);
        EXPECT_EQ(buffer[c.second_zero + 1], '#');
    }
    // One byte has room for a single zero, so the ending of two zeros is given up here.
    buffer[0] = '#';
    EXPECT_EQ(GetProfileString("devices", nullptr, "", buffer, 1), 0);
    EXPECT_EQ(buffer[0], 0);

    // A section that is not there lists nothing.
    EXPECT_EQ(GetProfileString("nothing", nullptr, "x", buffer, sizeof buffer), 0);
    // The fallback x is not used when names are listed: an empty list is just two zeros.
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 0);
}

TEST_F(Profiles, ANullSectionListsTheSections) {
    char buffer[128];
    short n = GetProfileString(nullptr, nullptr, "", buffer, sizeof buffer);
    EXPECT_EQ(names_of(buffer, n),
              (std::vector<std::string>{"windows", "devices", "PrinterPorts", "ports"}));
    // A null section settles what is listed, so the key given with it has no effect.
    n = GetPrivateProfileString(nullptr, "ignored", "", buffer, sizeof buffer, "QUILLMAR.INI");
    EXPECT_EQ(names_of(buffer, n), (std::vector<std::string>{"Kestra", "Numbers"}));
}

TEST_F(Profiles, ValuesAreFoundWithoutRegardToCaseTrimmedAndUnquoted) {
    EXPECT_EQ(read("Kestra", "Hotkey"), "3");
    EXPECT_EQ(read("kestra", "HOTKEY"), "3");
    EXPECT_EQ(read("KESTRA", "fax"), "Fax Modem on COM2:");
    EXPECT_EQ(read("kestra", "missing", "fallback"), "fallback");
    EXPECT_EQ(read("nosuch", "fax", "fallback"), "fallback");
    // A null fallback counts as an empty string.
    EXPECT_EQ(read("kestra", "missing", nullptr), "");
    // A key with nothing after its = is present and has an empty value; the fallback is for keys
    // that are absent. The integer read differs, as there the same line gives the fallback.
    EXPECT_EQ(read("Numbers", "empty", "fallback"), "");

    char buffer[8];
    // The size includes the closing zero, so 8 bytes hold 7 characters. The fallback is cut by the
    // same rule: 5 bytes leave "long".
    EXPECT_EQ(GetPrivateProfileString("kestra", "fax", "", buffer, 8, "QUILLMAR.INI"), 7);
    EXPECT_STREQ(buffer, "Fax Mod");
    EXPECT_EQ(GetPrivateProfileString("kestra", "none", "long default", buffer, 5, "QUILLMAR.INI"),
              4);
    EXPECT_STREQ(buffer, "long");
    EXPECT_EQ(GetProfileString("windows", "device", "", buffer, 0), 0);

    // A path names the file itself, a bare name the Windows directory's file.
    EXPECT_EQ(read("Kestra", "Hotkey", "", "c:\\windows\\quillmar.ini"), "3");
    // The root of C: holds no such file, and a full path is not tried again in the Windows
    // directory.
    EXPECT_EQ(read("Kestra", "Hotkey", "none", "C:\\QUILLMAR.INI"), "none");
}

TEST_F(Profiles, IntegersReadAsTheSixteenBitApiReturnsThem) {
    struct Case {
        const char* key;
        short fallback;
        UINT expected;
    };
    // The result is the low 16 bits of the number: 70000 - 65536 = 4464, -1 becomes 65535 and
    // -32768 becomes 32768. The fallback is converted the same way, so -5 gives 65531. Digits
    // count up to the first other character, so 7abc is 7, and a value that does not begin with a
    // number, such as abc or an empty one, gives the fallback.
    const Case cases[] = {
        {"small", 0, 12},     {"minus", 0, 65535}, {"top", 0, 65535},  {"wrap", 0, 4464},
        {"lowest", 0, 32768}, {"padded", 0, 42},   {"trailing", 0, 7}, {"text", 99, 99},
        {"empty", 99, 99},    {"quoted", 0, 5},    {"plus", 0, 9},     {"missing", -5, 65531},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPrivateProfileInt("numbers", c.key, c.fallback, "QUILLMAR.INI"), c.expected)
            << c.key;
    EXPECT_EQ(GetPrivateProfileInt("Kestra", "Hotkey", 0, "quillmar.ini"), 3u);
    EXPECT_EQ(GetProfileInt("windows", "nothing", 7), 7u);
}

TEST_F(Profiles, WritingKeepsTheOtherLinesCommentsAndOrder) {
    put("WINDOWS/EDIT.INI", "; head\r\n"
                            "[One]\r\n"
                            "A=1\r\n"
                            "; inside one\r\n"
                            "b=2\r\n"
                            "\r\n"
                            "[Two]\r\n"
                            "C=3\r\n"
                            "[Three]\r\n"
                            "D=4\r\n");
    // The line that is found keeps its own spelling of the key: the file gets b=two, not B=two.
    EXPECT_TRUE(WritePrivateProfileString("one", "B", "two", "EDIT.INI"));
    // A new key goes after the section's last line that is not blank, so the empty line still
    // separates it from [Two].
    EXPECT_TRUE(WritePrivateProfileString("ONE", "new", "added", "EDIT.INI"));
    // A null value deletes the key but leaves the header, even with no key under it. Deleting a
    // key that is absent, as the next call does, succeeds and changes nothing.
    EXPECT_TRUE(WritePrivateProfileString("two", "c", nullptr, "EDIT.INI"));
    EXPECT_TRUE(WritePrivateProfileString("Two", "gone", nullptr, "EDIT.INI"));
    // A null key deletes the whole section, its header included.
    EXPECT_TRUE(WritePrivateProfileString("three", nullptr, nullptr, "EDIT.INI"));
    // A missing section is added at the end with an empty line before it. In a new file there is
    // nothing to separate, so NEW.INI below starts with its header.
    EXPECT_TRUE(WritePrivateProfileString("Four", "E", "5", "EDIT.INI"));
    EXPECT_EQ(contents("WINDOWS/EDIT.INI"), "; head\r\n"
                                            "[One]\r\n"
                                            "A=1\r\n"
                                            "; inside one\r\n"
                                            "b=two\r\n"
                                            "new=added\r\n"
                                            "\r\n"
                                            "[Two]\r\n"
                                            "\r\n"
                                            "[Four]\r\n"
                                            "E=5\r\n");

    // A file that uses LF alone keeps it; a new file gets CR LF.
    put("WINDOWS/UNIX.INI", "[s]\nk=v");
    // The last line had no line end; the rewritten file gives it one, in the file's own LF style.
    EXPECT_TRUE(WritePrivateProfileString("s", "k", "w", "UNIX.INI"));
    EXPECT_EQ(contents("WINDOWS/UNIX.INI"), "[s]\nk=w\n");
    EXPECT_TRUE(WritePrivateProfileString("kestra", "fax", "Fax Modem on COM2:", "NEW.INI"));
    EXPECT_EQ(contents("WINDOWS/NEW.INI"), "[kestra]\r\nfax=Fax Modem on COM2:\r\n");
}

TEST_F(Profiles, WritesThatCannotBeOneLineAreRefused) {
    std::string before = contents("WINDOWS/QUILLMAR.INI");
    // Written as it stands, this value would end its line and open a section called lines. The =
    // in the next key and the ] in the next section name would likewise end those names early when
    // the file is read back.
    EXPECT_FALSE(WritePrivateProfileString("Kestra", "fax", "two\r\n[lines]", "QUILLMAR.INI"));
    EXPECT_FALSE(WritePrivateProfileString("Kestra", "a=b", "x", "QUILLMAR.INI"));
    EXPECT_FALSE(WritePrivateProfileString("bad]name", "k", "x", "QUILLMAR.INI"));
    EXPECT_FALSE(WritePrivateProfileString(nullptr, "k", "x", "QUILLMAR.INI"));
    EXPECT_FALSE(WritePrivateProfileString("Kestra", "k", "x", nullptr));
    EXPECT_EQ(contents("WINDOWS/QUILLMAR.INI"), before);
}

TEST_F(Profiles, AWriteThatFailsPartWayLeavesTheFileAsItWas) {
    std::string before = contents("WINDOWS/QUILLMAR.INI");
    FileFaults& faults = session.component<FileFaults>();
    struct Fault {
        const char* what;
        std::function<void()> inject;
    };
    const Fault injected[] = {
        {"cut after 20 bytes", [&] { faults.fail_writes_after(20); }},
        {"next operation", [&] { faults.fail_next_operations(1); }},
        {"full drive", [&] { faults.set_drive_full('C', true); }},
    };
    for (const Fault& fault : injected) {
        SCOPED_TRACE(fault.what);
        // Read before the fault is set, so that this read cannot use up the fault meant for the
        // write.
        EXPECT_EQ(read("Kestra", "Hotkey"), "3");
        fault.inject();
        // Outside a task the file is replaced within the call, so the failure is its result.
        EXPECT_FALSE(WritePrivateProfileString("Kestra", "Hotkey", "7", "QUILLMAR.INI"));
        // Cleared before the checks, which must meet the profile and not the fault. The second
        // read shows that the refused 7 did not stay in memory either.
        faults.clear();
        EXPECT_EQ(contents("WINDOWS/QUILLMAR.INI"), before);
        EXPECT_EQ(read("Kestra", "Hotkey"), "3");
    }
    // Nothing was left beside the file.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(host("WINDOWS")))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, hence the sort. A temporary file left by a failed write
    // would show up as an extra name.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"QUILLMAR.INI", "SYSTEM", "WIN.INI"}));

    // The same write now succeeds, so the failed attempts left nothing that blocks a later one.
    EXPECT_TRUE(WritePrivateProfileString("Kestra", "Hotkey", "7", "QUILLMAR.INI"));
    EXPECT_EQ(read("Kestra", "Hotkey"), "7");
}

TEST_F(Profiles, AChangeOnDiskIsSeenAndAFlushLeavesTheDiskCurrent) {
    EXPECT_EQ(read("Kestra", "Hotkey"), "3");
    put("WINDOWS/QUILLMAR.INI", "[Kestra]\r\nHotkey=5\r\nextra=more text than before\r\n");
    EXPECT_EQ(read("Kestra", "Hotkey"), "5");
    // Another program's rewrites of the same size within one tick of the host's clock.
    put("WINDOWS/QUILLMAR.INI", "[Kestra]\r\nHotkey=5\r\n");
    EXPECT_EQ(read("Kestra", "Hotkey"), "5");
    // Each text in the loop is as long as the one before it, and its time is set back to this
    // value, so neither size nor time tells the versions apart. The read must return the new digit
    // all the same.
    auto tick = fs::last_write_time(host("WINDOWS/QUILLMAR.INI"));
    for (const char* digit : {"6", "7", "8"}) {
        std::string text = std::string("[Kestra]\r\nHotkey=") + digit + "\r\n";
        OFSTRUCT of{};
        HFILE file = OpenFile("C:\\WINDOWS\\QUILLMAR.INI", &of, OF_CREATE | OF_WRITE);
        ASSERT_NE(file, HFILE_ERROR);
        _lwrite(file, text.data(), static_cast<UINT>(text.size()));
        _lclose(file);
        // Done after the close, since writing or closing later could move the time again.
        fs::last_write_time(host("WINDOWS/QUILLMAR.INI"), tick);
        EXPECT_EQ(read("Kestra", "Hotkey"), digit);
    }

    EXPECT_TRUE(WriteProfileString("windows", "device", "Fax Modem,FAXMODEM,COM2:"));
    // Three nulls are a request to flush, not a write.
    EXPECT_TRUE(WriteProfileString(nullptr, nullptr, nullptr));
    std::string win_ini = contents("WINDOWS/WIN.INI");
    // "[windows]" and its line end take 9 + 2 = 11 bytes, so the device line comes directly after
    // the header.
    EXPECT_EQ(win_ini.find("device=Fax Modem,FAXMODEM,COM2:\r\n"), 11u);
    char buffer[64];
    // 9 + 1 + 8 + 1 + 5 = 24 characters, found under another spelling of section and key.
    EXPECT_EQ(GetProfileString("Windows", "Device", "", buffer, 64), 24);

    // A read-only profile is not written.
    fs::permissions(host("WINDOWS/WIN.INI"), fs::perms::owner_read | fs::perms::group_read);
    EXPECT_FALSE(WriteProfileString("windows", "device", ""));
    EXPECT_EQ(contents("WINDOWS/WIN.INI"), win_ini);
}

// A task's writes are one replacement of the file, made when it next waits: until then every
// reader sees them and the disk holds the old file.
TEST_F(Profiles, ATasksWritesReachTheDiskAsOneReplacementWhenItWaits) {
    std::string before = contents("WINDOWS/QUILLMAR.INI");
    FileSystem& files = session.component<FileSystem>();
    // Taken before the task exists, so the difference checked later covers only what the task did.
    uint64_t generation = files.generation();
    std::vector<std::string> seen;
    bool go_on = false;
    // The task holds the test's locals by reference, so it has to be over before they go out of
    // scope; the second run below lets it finish.
    session.scheduler().create_task("WRITER", [&] {
        for (const char* key : {"One", "Two", "Three"})
            EXPECT_TRUE(WritePrivateProfileString("Group", key, key, "QUILLMAR.INI"));
        EXPECT_TRUE(WritePrivateProfileString("Kestra", nullptr, nullptr, "QUILLMAR.INI"));
        // Reads within the task already see the pending state: the new key is there, and the
        // deleted section gives the fallback.
        seen.push_back(read("Group", "Two"));
        seen.push_back(read("Kestra", "Hotkey", "gone"));
        seen.push_back(contents("WINDOWS/QUILLMAR.INI") == before ? "disk old" : "disk new");
        // This wait commits the four changes. go_on is still false, so the first run_until_idle
        // returns with the task parked here, and the checks after it see the file between the two
        // halves.
        session.scheduler().block([&] { return go_on; });
        EXPECT_TRUE(WritePrivateProfileString("Group", "Four", "4", "QUILLMAR.INI"));
        // The flush commits at once, without a wait. It goes through the WIN.INI call, yet covers
        // the pending private profile too.
        EXPECT_TRUE(WriteProfileString(nullptr, nullptr, nullptr));
        seen.push_back(contents("WINDOWS/QUILLMAR.INI").find("Four=4") != std::string::npos
                           ? "committed"
                           : "pending");
        return 0;
    });
    EXPECT_TRUE(session.scheduler().run_until_idle().idle);
    EXPECT_EQ(seen, (std::vector<std::string>{"Two", "gone", "disk old"}));
    EXPECT_EQ(files.generation(), generation + 1) << "one replacement for four changes";
    std::string after = contents("WINDOWS/QUILLMAR.INI");
    EXPECT_NE(after.find("[Group]\r\nOne=One\r\nTwo=Two\r\nThree=Three\r\n"), std::string::npos)
        << after;
    EXPECT_EQ(after.find("Hotkey"), std::string::npos) << after;
    go_on = true;
    EXPECT_TRUE(session.scheduler().run_until_idle().idle);
    EXPECT_EQ(seen.back(), "committed");
}

// A replacement that fails after the task has gone on is shown, and the profile is again what
// the disk holds; the session's end writes what is still pending.
TEST_F(Profiles, APendingWriteThatFailsIsShownAndTheEndOfTheSessionWritesTheRest) {
    std::string before = contents("WINDOWS/QUILLMAR.INI");
    std::vector<std::string> shown;
    // Takes the place of a message box: it keeps the text and answers at once, so nothing waits
    // for a user.
    set_system_message_handler(session, [&](const SystemMessage& message) -> short {
        shown.push_back(message.text);
        return IDOK;
    });
    FileFaults& faults = session.component<FileFaults>();
    session.scheduler().create_task("WRITER", [&] {
        // Succeeds although the change will be lost: in a task the call reports only that the
        // change was accepted.
        EXPECT_TRUE(WritePrivateProfileString("Kestra", "Hotkey", "9", "QUILLMAR.INI"));
        // Set after the write and cleared after the yield, so the fault meets the replacement that
        // the yield sets off.
        faults.fail_replacements_from(1);
        session.scheduler().yield();
        faults.clear();
        // The 9 has to leave memory as well, or readers would go on seeing a value that the disk
        // never received.
        EXPECT_EQ(read("Kestra", "Hotkey"), "3");
        return 0;
    });
    EXPECT_TRUE(session.scheduler().run_until_idle().idle);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("C:\\WINDOWS\\QUILLMAR.INI cannot be written"), std::string::npos)
        << shown[0];
    EXPECT_EQ(contents("WINDOWS/QUILLMAR.INI"), before);
    // rfind from position 0 can match only at the start of the name, so this is a test for the
    // prefix of a leftover file.
    for (const auto& entry : fs::directory_iterator(host("WINDOWS")))
        EXPECT_EQ(entry.path().filename().string().rfind(".w16-aside", 0), std::string::npos);

    bool done = false;
    // done stays false to the end, so this task is still blocked when shutdown ends the session.
    session.scheduler().create_task("LAST", [&] {
        EXPECT_TRUE(WritePrivateProfileString("Kestra", "Hotkey", "8", "QUILLMAR.INI"));
        session.scheduler().block([&] { return done; });
        return 0;
    });
    EXPECT_TRUE(session.scheduler().run_until_idle().idle);
    EXPECT_EQ(read("Kestra", "Hotkey"), "8");
    session.scheduler().shutdown();
    EXPECT_NE(contents("WINDOWS/QUILLMAR.INI").find("Hotkey=8"), std::string::npos);
}

// A profile too large to read whole is never written: what was not read is never dropped.
TEST_F(Profiles, AProfileTooLargeToReadWholeIsRefusedForWriting) {
    std::string big = "[windows]\r\ndevice=Office Laser,OFFLASER,LPT1:\r\n[filler]\r\n";
    // Each key carries the text's size so far, which only grows, so no key occurs twice. The loop
    // stops once the text is over the limit, which puts [last] beyond it.
    while (big.size() <= ProfileStore::kReadLimit)
        big += "key" + std::to_string(big.size()) + "=a value to fill the profile up\r\n";
    big += "[last]\r\nkept=yes\r\n";
    put("WINDOWS/BIG.INI", big);
    std::vector<std::string> shown;
    set_system_message_handler(session, [&](const SystemMessage& message) -> short {
        shown.push_back(message.text);
        return IDOK;
    });
    // Reading a value near the start still works and shows no message; the single message counted
    // below comes from the refused write.
    EXPECT_EQ(read("windows", "device", "", "BIG.INI"), "Office Laser,OFFLASER,LPT1:");
    EXPECT_FALSE(WritePrivateProfileString("windows", "device", "Fax", "BIG.INI"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("too large"), std::string::npos) << shown[0];
    EXPECT_EQ(contents("WINDOWS/BIG.INI"), big);

    // A profile of more than a megabyte is read and written whole.
    std::string large = big.substr(0, 1650412) + "\r\n[last]\r\nkept=yes\r\n";
    // The cut may fall inside a line, which is why a line end was put before [last]. The text has
    // to stay within kReadLimit, or the write below would be refused.
    put("WINDOWS/LARGE.INI", large);
    EXPECT_TRUE(WritePrivateProfileString("windows", "device", "Fax", "LARGE.INI"));
    EXPECT_EQ(read("last", "kept", "", "LARGE.INI"), "yes");
    // The new device value is 3 bytes instead of 27, so the file shrinks by 24. The margin of 40
    // allows for that but not for losing the filler.
    EXPECT_GT(contents("WINDOWS/LARGE.INI").size(), large.size() - 40);
}

// Every malformed profile parses, answers every call, and keeps what it holds through a write.
TEST_F(Profiles, MalformedProfilesAreReadAndWrittenWithoutHarm) {
    fs::path corpus = fs::path(W16_SOURCE_DIR) / "tests/platform/kernel/profiles";
    size_t replayed = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        ++replayed;

        // The model: every listed key reads, a write changes only its own key.
        ProfileFile file = ProfileFile::parse(bytes);
        // Filled before the probe is set, as the record that the parsed copy of the written text
        // is compared with.
        std::map<std::pair<std::string, std::string>, std::string> values;
        for (const std::string& section : file.sections()) {
            std::vector<std::string> keys = file.keys(section).value();
            for (const std::string& key : keys)
                values.emplace(std::pair{section, key}, file.value(section, key).value());
        }
        // A file without sections gets its probe in W16, which the write then has to create.
        std::string target = file.sections().empty() ? "W16" : file.sections().front();
        ASSERT_TRUE(file.set_value(target, "W16PROBE", "written"));
        EXPECT_EQ(file.value(target, "w16probe"), "written");
        ProfileFile again = ProfileFile::parse(file.serialize());
        for (const auto& [where, value] : values)
            EXPECT_EQ(again.value(where.first, where.second), value) << where.second;

        // The calls, with small and large buffers.
        put("WINDOWS/CORPUS.INI", bytes);
        // 32767 is the largest size that a short can pass.
        std::vector<char> big(32767);
        for (short size : {short(1), short(2), short(3), short(17), short(32767)}) {
            short n = GetPrivateProfileString(nullptr, nullptr, "", big.data(), size, "CORPUS.INI");
            ASSERT_LT(n, size);
            EXPECT_EQ(big[n], 0);
            // Size 1 has room for one zero only. From size 2 on, a list that fits has its last
            // name's zero at n - 1, a cut one has its second closing zero at n + 1, and an empty
            // one begins with two zeros.
            if (size >= 2) {
                EXPECT_TRUE(n > 0 ? big[n - 1] == 0 || big[n + 1] == 0 : big[1] == 0);
            }
        }
        short n = GetPrivateProfileString(nullptr, nullptr, "", big.data(), 32767, "CORPUS.INI");
        // The names listed are passed back as section and key, so whatever odd names the file
        // holds go through the calls as well.
        for (const std::string& section : names_of(big.data(), n)) {
            std::vector<char> keys(32767);
            short k = GetPrivateProfileString(section.c_str(), nullptr, "", keys.data(), 32767,
                                              "CORPUS.INI");
            for (const std::string& key : names_of(keys.data(), k)) {
                char value[64];
                short v = GetPrivateProfileString(section.c_str(), key.c_str(), "", value,
                                                  sizeof value, "CORPUS.INI");
                // Values over 63 characters are cut, and the count must match what was kept. The
                // integer read has no expected number; it only has to return.
                EXPECT_EQ(v, static_cast<short>(std::strlen(value)));
                (void)GetPrivateProfileInt(section.c_str(), key.c_str(), 0, "CORPUS.INI");
            }
        }
        EXPECT_TRUE(WritePrivateProfileString(target.c_str(), "probe", "1", "CORPUS.INI"));
        EXPECT_EQ(GetPrivateProfileInt(target.c_str(), "PROBE", 0, "CORPUS.INI"), 1u);
    }
    // Without this, an emptied corpus folder would skip the loop and pass.
    EXPECT_GE(replayed, 10u);
}

} // namespace
} // namespace w16

// A session on a small disk that is full: it starts, its programs run, and every write that
// cannot be made is told to the user. The disk is a 3 MB tmpfs the test mounts when it runs as
// root; elsewhere the platform's own full-drive fault stands in for it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <unistd.h>

#include "kernel/file_fault.h"
#include "kernel/system_message.h"
#include "session/automation.h"
#include "session/default_session.h"
#include "session/script.h"
#include "session/script_runner.h"
#include "session/script_steps.h"
#include "spooler/spooler.h"

namespace w16::testing {
namespace {

namespace fs = std::filesystem;

// A folder on a disk of its own, filled to the last block once the session is made.
class SmallDisk {
public:
    SmallDisk() {
        char name[] = "/tmp/w16-small-disk-XXXXXX";
        m_mount = ::mkdtemp(name);
        m_mounted =
            ::geteuid() == 0 && ::mount("tmpfs", m_mount.c_str(), "tmpfs", 0, "size=3m") == 0;
    }
    ~SmallDisk() {
        if (m_mounted)
            ::umount2(m_mount.c_str(), MNT_DETACH);
        std::error_code error;
        fs::remove_all(m_mount, error);
    }
    bool real() const { return m_mounted; }
    fs::path session() const { return m_mount / "session"; }
    // Takes every block that is left.
    void fill() const {
        std::ofstream filler(m_mount / "filler", std::ios::binary);
        std::vector<char> block(65536, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            ;
        std::ofstream small(m_mount / "filler2", std::ios::binary);
        while (small.put('x'))
            ;
    }
    // Gives back about `bytes` of the filled disk.
    void free_up(uintmax_t bytes) const {
        fs::remove(m_mount / "filler2");
        fs::resize_file(m_mount / "filler", fs::file_size(m_mount / "filler") - bytes);
    }
    // Every file of the session, by its path below the disk.
    std::set<std::string> session_files() const {
        std::set<std::string> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(session()))
            files.insert(fs::relative(entry.path(), m_mount).string());
        return files;
    }

private:
    fs::path m_mount;
    bool m_mounted = false;
};

class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session::setup_default_session(m_disk.session()).ok());
        m_disk.fill();
        m_automation.emplace(m_disk.session());
        if (!m_disk.real()) {
            session().component<FileFaults>().set_drive_full('C', true);
            spooler().set_disk_full("LPT1:", true);
        }
    }
    Session& session() { return m_automation->session(); }
    spooler::Spooler& spooler() { return session().component<spooler::Spooler>(); }
    std::vector<std::string> messages() {
        std::vector<std::string> texts;
        for (const SystemMessage& message : system_messages(session()))
            texts.push_back(message.caption + ": " + message.text);
        return texts;
    }
    std::vector<std::string> spool_files() {
        std::vector<std::string> names;
        std::error_code error;
        for (fs::directory_iterator it(m_disk.session() / "spool", error), end; !error && it != end;
             it.increment(error))
            names.push_back(it->path().filename().string());
        return names;
    }
    // One page to `output` (null: the printer's port); the result of EndDoc.
    short print_page(const char* output) {
        HDC dc = CreateDC("OFFLASER", "Office Laser", "LPT1:", nullptr);
        DOCINFO info{sizeof(DOCINFO), "Full", output};
        int result = StartDoc(dc, &info);
        PatBlt(dc, 0, 0, 600, 600, BLACKNESS);
        if (result > 0)
            result = EndPage(dc);
        int ended = EndDoc(dc);
        DeleteDC(dc);
        return static_cast<short>(result > 0 ? ended : result);
    }

    SmallDisk m_disk;
    std::optional<Automation> m_automation;
};

// The session starts and runs its programs: a module that finds no room for its copy on the
// disk is copied into memory.
TEST_F(FullDisk, TheSessionStartsAndItsProgramsRun) {
    EXPECT_EQ(session::boot_session(*m_automation), "");
    EXPECT_GT(m_automation->start("NOTEPAD.EXE"), 31u);
    m_automation->run_until_idle();
    EXPECT_EQ(messages(), std::vector<std::string>{});
}

TEST_F(FullDisk, APrintJobIsRefusedWithTheSpoolersMessageAndLeavesNoFile) {
    short result = print_page(nullptr);
    EXPECT_LT(result, 0);
    ASSERT_EQ(spooler().jobs().size(), 1u);
    EXPECT_EQ(spooler().job(1)->state, spooler::JobState::Failed);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find("Spooler: The disk is full"), std::string::npos) << messages()[0];
    EXPECT_EQ(spool_files(), std::vector<std::string>{});
}

TEST_F(FullDisk, PrintToFileSaysWhyItCannotWrite) {
    struct Case {
        const char* output;
        const char* said;
    };
    for (Case c :
         {Case{"C:\\OUT.PDF", "The disk is full"},
          Case{"D:\\X.PDF", "cannot be written to D:\\X.PDF: the drive or folder does not exist"},
          Case{"C:\\NOFOLDER\\X.PDF",
               "cannot be written to C:\\NOFOLDER\\X.PDF: the drive or folder does not exist"}}) {
        SCOPED_TRACE(c.output);
        size_t before = messages().size();
        EXPECT_LT(print_page(c.output), 0);
        ASSERT_EQ(messages().size(), before + 1);
        EXPECT_NE(messages().back().find(c.said), std::string::npos) << messages().back();
        EXPECT_EQ(spooler().jobs().back()->state, spooler::JobState::Failed);
    }
    EXPECT_FALSE(fs::exists(m_disk.session() / "C" / "OUT.PDF"));
}

// Kestra starts on the full disk from the Startup group, and a screen it cannot save says so and
// leaves nothing: neither when the disk is full to the brim nor when it fills part way through
// the 308,278 bytes of the bitmap.
TEST(FullDiskKestra, StartsAndAScreenItCannotSaveLeavesNoFile) {
    SmallDisk disk;
    if (!disk.real())
        GTEST_SKIP() << "a small tmpfs can only be mounted by root; the same cases run on the "
                        "platform's injected full drive in Kestra's file command tests";
    ASSERT_TRUE(session::setup_default_session(disk.session()).ok());
    disk.fill();
    session::ScriptRunOptions options;
    options.session_dir = disk.session();
    std::ostringstream log;
    options.log = &log;
    session::StepContext context(options);
    auto steps = [&](const std::string& lines) {
        session::ParsedScript parsed = session::parse_script(lines);
        if (parsed.error)
            return "line " + std::to_string(parsed.error->line) + ": " + parsed.error->message;
        for (const session::ScriptStep& step : parsed.steps)
            if (session::StepOutcome outcome = context.run(step); !outcome.ok)
                return step.source + ": " + outcome.message;
        return std::string();
    };
    ASSERT_EQ(context.ensure_booted(), "");
    ASSERT_EQ(steps("expect window \"Office Laser LPT1:\" minimized\nexpect no-dialog\n"), "");
    for (uintmax_t room : {uintmax_t{0}, uintmax_t{192 * 1024}}) {
        SCOPED_TRACE(room ? "room for part of it" : "no room at all");
        if (room)
            disk.free_up(room);
        std::set<std::string> before = disk.session_files();
        EXPECT_EQ(
            steps("wait 2100\n"
                  "icon \"Office Laser LPT1:\" click\n"
                  "menu \"? -> File > Screen -> File\"\n"
                  "field 1152 SHOT.BMP\n"
                  "button OK\n"
                  "expect dialog Kestra \"The file could not be written. Nothing was saved.\"\n"
                  "button OK\n"
                  "expect no-dialog\n"
                  "expect no-file C:\\WINDOWS\\SHOT.BMP\n"),
            "");
        EXPECT_EQ(disk.session_files(), before);
    }
}

} // namespace
} // namespace w16::testing

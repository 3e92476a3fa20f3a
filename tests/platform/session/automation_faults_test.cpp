#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>

#include "kernel/module_paths.h"
#include "session/automation.h"

namespace w16 {
namespace {

SessionDescription bare_session() {
    SessionDescription description;
    description.install = false;
    description.files = {{"C:\\DATA.TXT", "abc"}};
    return description;
}

std::string built_module_bytes(const char* dos_name) {
    std::ifstream in(built_module_folder() / dos_name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The automation's road: a program module started by its command line runs at the next run
// until every task has ended or waits, its files and profile values are read back, and the
// clock moves only when advanced.
TEST(AutomationRun, StartsAModuleRunsItAndReadsWhatItWrote) {
    SessionDescription description = bare_session();
    description.files.emplace_back("C:\\WINDOWS\\FIXPROG.EXE", built_module_bytes("FIXPROG.EXE"));
    description.files.emplace_back("C:\\WINDOWS\\SYSTEM\\FIXLIB.DLL",
                                   built_module_bytes("FIXLIB.DLL"));
    Automation automation(description);
    uint16_t first = automation.start("FIXPROG first");
    ASSERT_GT(first, 31);
    EXPECT_EQ(automation.task_names().size(), 1u);
    uint32_t start = automation.now();
    EXPECT_TRUE(automation.run_until_idle().idle);
    EXPECT_TRUE(automation.task_names().empty());
    EXPECT_EQ(automation.now(), start);
    EXPECT_EQ(automation.profile_string("FIXTURE.INI", "FixProg first", "Own"), "1");
    EXPECT_EQ(automation.profile_string("FIXTURE.INI", "FixProg second", "Previous"),
              std::to_string(first));
    EXPECT_TRUE(automation.file_exists("C:\\WINDOWS\\FIXTURE.INI"));
    EXPECT_TRUE(automation.advance(250).idle);
    EXPECT_EQ(automation.now(), start + 250);
    EXPECT_EQ(automation.live_handles(HandleKind::Task), 0u);
}

// The counts the automation reads follow what the calls made, and an injected allocation
// failure hits exactly the call it names.
TEST(AutomationFaults, CountsFollowTheBlocksAndAnAllocationFailureHitsTheNthCall) {
    Automation automation(bare_session());
    size_t blocks = automation.live_handles(HandleKind::GlobalMemory);
    size_t locked = automation.locked_global_blocks();
    HGLOBAL block = GlobalAlloc(GHND, 64);
    ASSERT_NE(block, 0);
    ASSERT_NE(GlobalLock(block), nullptr);
    EXPECT_EQ(automation.live_handles(HandleKind::GlobalMemory), blocks + 1);
    EXPECT_EQ(automation.locked_global_blocks(), locked + 1);

    automation.fail_nth_allocation(2);
    HGLOBAL first = GlobalAlloc(GHND, 16);
    EXPECT_NE(first, 0);
    EXPECT_EQ(GlobalAlloc(GHND, 16), 0);
    HGLOBAL third = GlobalAlloc(GHND, 16);
    EXPECT_NE(third, 0);

    automation.set_memory_limit(4096);
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 8192), 0);

    GlobalUnlock(block);
    for (HGLOBAL handle : {block, first, third})
        EXPECT_EQ(GlobalFree(handle), 0);
    EXPECT_EQ(automation.live_handles(HandleKind::GlobalMemory), blocks);
    EXPECT_EQ(automation.locked_global_blocks(), locked);
}

// A file error reaches the program's call with its DOS code, once; a full drive refuses
// writes until it is cleared.
TEST(AutomationFaults, AFileErrorReachesTheCallWithItsCodeAndAFullDriveRefusesWrites) {
    Automation automation(bare_session());
    OFSTRUCT of{};
    automation.fail_file_operations(1, DosError::AccessDenied);
    EXPECT_EQ(OpenFile("C:\\DATA.TXT", &of, OF_READ), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 5u);
    HFILE file = OpenFile("C:\\DATA.TXT", &of, OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    char text[4] = {};
    EXPECT_EQ(_lread(file, text, 3), 3u);
    EXPECT_STREQ(text, "abc");
    _lclose(file);

    automation.set_drive_full('C', true);
    file = _lcreat("C:\\NEW.TXT", 0);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_lwrite(file, "xyz", 3), static_cast<UINT>(HFILE_ERROR));
    _lclose(file);
    automation.clear_file_faults();
    file = _lcreat("C:\\NEW.TXT", 0);
    EXPECT_EQ(_lwrite(file, "xyz", 3), 3u);
    _lclose(file);
    EXPECT_EQ(automation.read_file("C:\\NEW.TXT"), "xyz");
}

} // namespace
} // namespace w16

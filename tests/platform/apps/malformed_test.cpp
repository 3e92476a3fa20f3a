// The malformed inputs of the platform programs' readers, replayed through the programs as a user
// or another program would give them: each is refused or read within its limits, and the
// program goes on.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/apps/app_session.h"
#include "platform/apps/dde_client.h"

namespace w16::apps_test {
namespace {

namespace fs = std::filesystem;

std::vector<std::pair<std::string, std::string>> inputs(const char* reader) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& entry : fs::directory_iterator(fs::path(W16_SOURCE_DIR) /
                                                    "tests/platform/apps/malformed" / reader)) {
        std::ifstream in(entry.path(), std::ios::binary);
        out.emplace_back(entry.path().filename().string(),
                         std::string(std::istreambuf_iterator<char>(in), {}));
    }
    EXPECT_FALSE(out.empty()) << reader;
    return out;
}

TEST(MalformedInputs, ClipboardFilesAreRefusedOrReadWithinTheirBlocks) {
    for (const auto& [name, bytes] : inputs("clp")) {
        SCOPED_TRACE(name);
        AppSession s;
        ASSERT_TRUE(s.automation().write_file("C:\\BAD.CLP", bytes).ok());
        ASSERT_TRUE(s.steps("clip text \"kept\"\nstart \"CLIPBRD.EXE C:\\\\BAD.CLP\"\n"));
        // A file whose layout does not hold is refused whole; one whose formats cannot be made
        // again puts none of those on the clipboard.
        if (s.failure("expect no-dialog") != "") {
            ASSERT_TRUE(s.steps("expect dialog \"Clipboard Viewer\" \"C:\\\\BAD.CLP is not a "
                                "clipboard file.\"\nbutton OK\nexpect clipboard CF_TEXT\n"));
        }
        EXPECT_TRUE(s.steps("expect window \"Clipboard Viewer\" normal\nclip clear\nkey alt+f4\n"
                            "expect no-window \"Clipboard Viewer\"\n"));
    }
}

TEST(MalformedInputs, DdeStringsThatDoNotParseAreRefusedWhole) {
    AppSession s;
    for (const auto& [name, bytes] : inputs("dde")) {
        SCOPED_TRACE(name);
        std::string commands = bytes.substr(0, bytes.find('\0'));
        bool accepted = execute(s, commands);
        EXPECT_TRUE(s.steps("expect window \"Program Manager\" normal\n"));
        if (name == "control_characters") {
            // It parses: the group and item it makes keep no control character.
            EXPECT_TRUE(accepted);
            EXPECT_TRUE(s.steps("expect profile C:\\\\WINDOWS\\\\PROGMAN.INI Group3 Name \"a  b\"\n"
                                "expect profile C:\\\\WINDOWS\\\\PROGMAN.INI Group3 Name1 z\n"
                                "expect profile C:\\\\WINDOWS\\\\PROGMAN.INI Group3 Command1 "
                                "\"x y\"\n"));
            EXPECT_TRUE(execute(s, "[DeleteGroup(\"a  b\")]"));
            continue;
        }
        EXPECT_FALSE(accepted);
        EXPECT_TRUE(s.steps("expect profile C:\\\\WINDOWS\\\\PROGMAN.INI Groups Count 2\n"));
    }
}

TEST(MalformedInputs, ProgramManagerStartsOnAnyProgmanIni) {
    for (const auto& [name, bytes] : inputs("progman_ini")) {
        SCOPED_TRACE(name);
        AppSession s;
        s.as_program([] { PostMessage(FindWindow("Progman", nullptr), WM_CLOSE, 0, 0); });
        ASSERT_TRUE(s.steps("expect no-window \"Program Manager\"\n"));
        ASSERT_TRUE(s.automation().write_file("C:\\WINDOWS\\PROGMAN.INI", bytes).ok());
        ASSERT_TRUE(s.steps("start \"PROGMAN.EXE /NOSTARTUP\"\n"
                            "expect window \"Program Manager\" normal\n"));
        // A change is saved to a file that reads back whole.
        EXPECT_TRUE(execute(s, "[CreateGroup(Added)]"));
        int groups = 0;
        s.as_program([&] { groups = GetPrivateProfileInt("Groups", "Count", -1, "PROGMAN.INI"); });
        EXPECT_GE(groups, 1);
        EXPECT_LE(groups, 16);
    }
}

} // namespace
} // namespace w16::apps_test

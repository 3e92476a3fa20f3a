// The malformed inputs of the platform programs' readers, replayed through the programs as a user
// or another program would give them: each is refused or read within its limits, and the
// program goes on.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/apps/app_session.h"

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

// A program's side of a DDE conversation with Program Manager: one execute string and its
// acknowledgement.
struct Conversation {
    std::string commands;
    HWND window = 0;
    HWND server = 0;
    bool acknowledged = false;
    bool positive = false;
};
Conversation s_talk;

LRESULT CALLBACK client_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DDE_ACK) {
        if (!s_talk.server) {
            s_talk.server = wparam;
            GlobalDeleteAtom(LOWORD(lparam));
            GlobalDeleteAtom(HIWORD(lparam));
        } else {
            s_talk.acknowledged = true;
            s_talk.positive = (LOWORD(lparam) & 0x8000) != 0;
            GlobalFree(HIWORD(lparam));
        }
        return 0;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// Sends one execute string and answers whether Program Manager acknowledged it positively.
bool execute(AppSession& s, const std::string& commands) {
    s_talk = {commands};
    start_inline_task(s.session(), "DDECLNT", [](uint16_t instance) {
        WNDCLASS wc{};
        wc.lpfnWndProc = client_procedure;
        wc.hInstance = instance;
        wc.lpszClassName = "DdeClient";
        RegisterClass(&wc);
        s_talk.window =
            CreateWindow("DdeClient", "", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, instance, nullptr);
        ATOM name = GlobalAddAtom("PROGMAN");
        SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, s_talk.window, MAKELPARAM(name, name));
        GlobalDeleteAtom(name);
        if (!s_talk.server)
            return 1;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, s_talk.commands.size() + 1);
        char* text = static_cast<char*>(GlobalLock(block));
        memcpy(text, s_talk.commands.c_str(), s_talk.commands.size() + 1);
        GlobalUnlock(block);
        PostMessage(s_talk.server, WM_DDE_EXECUTE, s_talk.window, MAKELPARAM(0, block));
        MSG msg;
        while (!s_talk.acknowledged && GetMessage(&msg, 0, 0, 0))
            DispatchMessage(&msg);
        PostMessage(s_talk.server, WM_DDE_TERMINATE, s_talk.window, 0);
        DestroyWindow(s_talk.window);
        return 0;
    });
    s.automation().run_until_idle();
    EXPECT_TRUE(s_talk.acknowledged) << commands;
    return s_talk.positive;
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

// The uninstaller's conversation, seen from a server of the test's own in place of Program
// Manager: what the initiate names, the three command blocks, and how the dialog takes the
// answers it gets.
#include <windows.h>

#include "kernel/global_heap.h"
#include "kernel/program_start.h"
#include "kernel/session.h"
#include "uninstall_fixture.h"

namespace w16::testing {
namespace {

struct ExecuteSeen {
    std::string text;
    uint32_t requested = 0;
    uint16_t attributes = 0;
    HGLOBAL block = 0;
};

struct ServerLog {
    bool name_application = true; // answer with a string atom for the application
    WORD ack_status = 0x8000;
    std::vector<std::pair<std::string, std::string>> initiates;
    std::vector<ExecuteSeen> executes;
    int terminates = 0;
    HWND client = 0;
};

ServerLog* s_log = nullptr;

std::string atom_name(ATOM atom) {
    char name[64] = "";
    GlobalGetAtomName(atom, name, sizeof(name));
    return name;
}

// Acknowledges nothing until the third command is in, so a client that waited for each
// acknowledgement before posting the next would never finish.
LRESULT CALLBACK server_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    ServerLog& log = *s_log;
    switch (message) {
    case WM_DDE_INITIATE:
        log.initiates.emplace_back(atom_name(LOWORD(lparam)), atom_name(HIWORD(lparam)));
        log.client = (HWND)wparam;
        SendMessage(log.client, WM_DDE_ACK, (WPARAM)hwnd,
                    MAKELPARAM(log.name_application ? GlobalAddAtom("PROGMAN") : 0,
                               GlobalAddAtom("PROGMAN")));
        return 0;
    case WM_DDE_EXECUTE: {
        ExecuteSeen seen;
        seen.block = HIWORD(lparam);
        if (GlobalBlock* block = Session::current()->component<GlobalHeap>().find(seen.block)) {
            seen.requested = block->requested();
            seen.attributes = block->attributes();
        }
        if (const char* text = static_cast<const char*>(GlobalLock(seen.block))) {
            seen.text = text;
            GlobalUnlock(seen.block);
        }
        log.executes.push_back(seen);
        if (log.executes.size() == 3)
            for (const ExecuteSeen& e : log.executes)
                if (!PostMessage((HWND)wparam, WM_DDE_ACK, (WPARAM)hwnd,
                                 MAKELPARAM(log.ack_status, e.block)))
                    GlobalFree(e.block);
        return 0;
    }
    case WM_DDE_TERMINATE:
        ++log.terminates;
        PostMessage((HWND)wparam, WM_DDE_TERMINATE, (WPARAM)hwnd, 0);
        return 0;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

class ConversationTest : public UninstallTest {
public:
    ConversationTest() { s_log = &log; }
    ~ConversationTest() override { s_log = nullptr; }

    // The server runs as a program of its own; Program Manager is not started, so it is the only
    // one that answers.
    void start_server() {
        start_inline_task(session(), "SERVER", [](uint16_t instance) {
            WNDCLASS wc{};
            wc.lpfnWndProc = server_procedure;
            wc.hInstance = instance;
            wc.lpszClassName = "TestServer";
            RegisterClass(&wc);
            CreateWindow("TestServer", "Server", WS_OVERLAPPED, 0, 0, 50, 50, 0, 0, instance,
                         nullptr);
            MSG msg;
            while (GetMessage(&msg, 0, 0, 0))
                DispatchMessage(&msg);
            return 0;
        });
        settle();
    }
    void expect_nothing_deleted() {
        for (const char* name : {"KESTRA.EXE", "KESTRA.HLP", "QUILLMAR.DLL", "QUILLMAR.INI"})
            EXPECT_TRUE(automation->file_exists(std::string(kInstallDir) + "\\" + name)) << name;
    }

    ServerLog log;
};

// The three commands arrive in their own shared blocks, all posted before any acknowledgement;
// even refused, the first acknowledgement ends the dialog and the files go.
TEST_F(ConversationTest, ThreeSharedBlocksPostedAtOnceAndARefusalStillEndsTheDialog) {
    log.ack_status = 0;
    start_server();
    start();
    press("OK");
    ASSERT_EQ(log.initiates.size(), 1u);
    EXPECT_EQ(log.initiates[0], (std::pair<std::string, std::string>{"PROGMAN", "PROGMAN"}));
    ASSERT_EQ(log.executes.size(), 3u);
    const char* texts[] = {"[ShowGroup(Startup,1)]", "[DeleteItem(Kestra)]",
                           "[ShowGroup(Startup,6)]"};
    const uint32_t sizes[] = {24, 22, 24};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(log.executes[i].text, texts[i]);
        EXPECT_EQ(log.executes[i].requested, sizes[i]);
        EXPECT_EQ(log.executes[i].attributes, GMEM_MOVEABLE | GMEM_DDESHARE);
    }
    EXPECT_EQ(log.terminates, 1);
    expect_message_and_close("Uninstall successfully completed.");
    // Every block and atom of the conversation is given back.
    EXPECT_EQ(shared_blocks(), 0u);
    EXPECT_EQ(GlobalFindAtom("PROGMAN"), 0);
}

// An answer that names no application ends the conversation and leaves the dialog waiting.
TEST_F(ConversationTest, AServerNamingNoApplicationIsLeft) {
    log.name_application = false;
    start_server();
    start();
    press("OK");
    EXPECT_EQ(log.initiates.size(), 1u);
    EXPECT_TRUE(log.executes.empty());
    EXPECT_EQ(log.terminates, 1);
    auto d = dialog();
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->message_box);
    press("Cancel");
    EXPECT_FALSE(dialog());
    EXPECT_FALSE(uninstaller_running());
    expect_nothing_deleted();
    EXPECT_EQ(GlobalFindAtom("PROGMAN"), 0);
}

// Without any server OK changes nothing, however often it is pressed; Cancel then ends the
// program quietly.
TEST_F(ConversationTest, WithoutProgramManagerOkWaitsAndCancelEndsQuietly) {
    start();
    press("OK");
    press("OK");
    auto d = dialog();
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->message_box);
    EXPECT_EQ(d->caption, kCaption);
    press("Cancel");
    EXPECT_FALSE(dialog());
    EXPECT_FALSE(uninstaller_running());
    expect_nothing_deleted();
    EXPECT_EQ(GlobalFindAtom("PROGMAN"), 0);
}

// A second server answering the same broadcast gets no commands: it is told the conversation is
// over, the atoms of its answer are given back, and its answer is not taken for the first
// command's acknowledgement.
TEST_F(ConversationTest, ASecondServerAnsweringTheBroadcastIsLeft) {
    boot();
    start_server();
    start();
    press("OK");
    ASSERT_EQ(log.initiates.size(), 1u);
    EXPECT_EQ(log.terminates, 1);
    bool server_took_the_commands = !log.executes.empty();
    EXPECT_EQ(startup_items().size(), server_took_the_commands ? 2u : 1u);
    expect_message_and_close("Uninstall successfully completed.");
    EXPECT_EQ(shared_blocks(), 0u);
    EXPECT_EQ(GlobalFindAtom("PROGMAN"), 0);
}

} // namespace
} // namespace w16::testing

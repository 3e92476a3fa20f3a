/*
 * Builds the default session and boots it. setup_default_session lays out the folder, installs the
 * modules, writes the sample text and Program Manager's groups, and then opens a Session on the
 * result to store the display and, when both programs are present, have Program Manager add Kestra
 * to its Startup group. That last step is a DDE conversation between two tasks of the session,
 * with s_conversation carrying the answers from the window procedure to the waiting task.
 * open_default_session wraps the finished folder in an Automation, and boot_session starts the
 * first programs in it.
 */
#include "session/default_session.h"

#include <system_error>

#include <windows.h>

#include "kernel/host_file.h"
#include "kernel/program_start.h"
#include "kernel/scheduler.h"
#include "kernel/session_settings.h"
#include "kernel/verify.h"
#include "session/install.h"
#include "session/session_folder.h"

namespace w16::session {

namespace fs = std::filesystem;

// As many lines as Notepad shows when it opens, each no wider than its window, so that the text
// reads without scrolling.
const char* const kReadmeText = "Welcome to w16.\r\n"
                                "\r\n"
                                "This is the session's sample text, open in\r\n"
                                "Notepad. Kestra, the printer utility, waits\r\n"
                                "as an icon at the bottom left of the screen:\r\n"
                                "\r\n"
                                "  Ctrl+Shift+S  prints the whole screen\r\n"
                                "  Ctrl+Shift+W  prints the active window\r\n"
                                "  Ctrl+Shift+H  lists all of its hotkeys\r\n"
                                "\r\n"
                                "Click the icon for every other command.\r\n"
                                "Printed jobs become PDF files in the\r\n"
                                "session's spool folder; drive C: is its C\r\n"
                                "folder.\r\n";

// Program Manager's groups before the system is installed: the platform's programs in Main, and
// Notepad with the sample text in Startup.
const char* const kProgmanIni = "[Groups]\r\n"
                                "Count=2\r\n"
                                "[Group1]\r\n"
                                "Name=Main\r\n"
                                "Count=4\r\n"
                                "Name1=Notepad\r\n"
                                "Command1=NOTEPAD.EXE\r\n"
                                "Name2=Clipboard Viewer\r\n"
                                "Command2=CLIPBRD.EXE\r\n"
                                "Name3=Control Panel\r\n"
                                "Command3=CONTROL.EXE\r\n"
                                "Name4=Print Manager\r\n"
                                "Command4=PRINTMAN.EXE\r\n"
                                "[Group2]\r\n"
                                "Name=Startup\r\n"
                                "Count=1\r\n"
                                "Name1=Notepad\r\n"
                                "Command1=NOTEPAD.EXE C:\\WINDOWS\\README.TXT\r\n";

namespace {

// The installer's side of a DDE conversation with Program Manager: initiate, one execute string,
// terminate. It runs as a task of the session, as an installer program would.
struct InstallerConversation {
    // Zero until a server answers the initiate; installer_procedure uses it to tell the first
    // acknowledgement from the one for the command.
    HWND server = 0;
    // Set by either answer to the command, so that a refusal ends the wait as well; accepted says
    // which it was.
    bool acknowledged = false;
    bool accepted = false;
    bool terminated = false;
};

// The window procedure reaches its conversation through this pointer and does not test it for
// null. It is set only while add_kestra_to_startup runs, so one conversation can be open at a time
// and the window must not outlive it.
InstallerConversation* s_conversation = nullptr;

LRESULT CALLBACK installer_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    InstallerConversation& c = *s_conversation;
    switch (message) {
    case WM_DDE_ACK:
        if (!c.server) {
            c.server = wparam;
            // The answer to WM_DDE_INITIATE carries two atoms, application and topic, which the
            // receiver has to delete.
            GlobalDeleteAtom(LOWORD(lparam));
            GlobalDeleteAtom(HIWORD(lparam));
        } else {
            c.acknowledged = true;
            // The answer to WM_DDE_EXECUTE has the status in the low word, where bit 0x8000 means
            // accepted, and the command block in the high word, handed back for the installer to
            // free.
            c.accepted = (LOWORD(lparam) & 0x8000) != 0;
            GlobalFree(HIWORD(lparam));
        }
        return 0;
    case WM_DDE_TERMINATE:
        c.terminated = true;
        return 0;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// Adds Kestra to the Startup group through Program Manager's DDE interface; empty when it was
// accepted, else what went wrong.
std::string add_kestra_to_startup(Session& session) {
    if (start_program(session, "PROGMAN.EXE /NOSTARTUP") <= 31)
        return "Program Manager could not start";
    std::string failure;
    InstallerConversation conversation;
    s_conversation = &conversation;
    // The task captures failure and conversation by reference, so it has to run inside this call;
    // run_until_idle below drives it together with Program Manager.
    start_inline_task(session, "SETUP", [&](uint16_t instance) {
        WNDCLASS wc{};
        wc.lpfnWndProc = installer_procedure;
        wc.hInstance = instance;
        wc.lpszClassName = "W16Setup";
        RegisterClass(&wc);
        HWND window =
            CreateWindow("W16Setup", "Setup", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, instance, nullptr);
        // Both names are the same text and so the same atom, counted twice; each add needs its own
        // delete.
        ATOM app = GlobalAddAtom("PROGMAN");
        ATOM topic = GlobalAddAtom("PROGMAN");
        SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, window, MAKELPARAM(app, topic));
        GlobalDeleteAtom(app);
        GlobalDeleteAtom(topic);
        // SendMessage returns only after the windows have handled the broadcast, so an answer is
        // already recorded here without a message loop.
        if (!conversation.server) {
            failure = "Program Manager did not answer";
            DestroyWindow(window);
            return 0;
        }
        const char command[] =
            "[CreateGroup(Startup)][AddItem(C:\\WINDOWS\\KESTRA\\KESTRA.EXE,Kestra)]";
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof command);
        lstrcpy(static_cast<LPSTR>(GlobalLock(block)), command);
        GlobalUnlock(block);
        PostMessage(conversation.server, WM_DDE_EXECUTE, window, MAKELPARAM(0, block));
        MSG msg;
        // GetMessage yields to other tasks, which is what lets Program Manager run and answer. A
        // WM_QUIT also ends the loop, and accepted is then still false.
        while (!conversation.acknowledged && GetMessage(&msg, 0, 0, 0))
            DispatchMessage(&msg);
        if (!conversation.accepted)
            failure = "Program Manager refused to add Kestra to the Startup group";
        PostMessage(conversation.server, WM_DDE_TERMINATE, window, 0);
        // The window stays until Program Manager has ended its side too, so its WM_DDE_TERMINATE
        // still has somewhere to arrive.
        while (!conversation.terminated && GetMessage(&msg, 0, 0, 0))
            DispatchMessage(&msg);
        DestroyWindow(window);
        return 0;
    });
    RunOutcome outcome = session.scheduler().run_until_idle();
    s_conversation = nullptr;
    // A hung task is reported ahead of failure, which may still be empty because the setup task
    // never finished.
    if (!outcome.idle)
        return "the task " + outcome.hung_task + " ran for 10 seconds without waiting";
    return failure;
}

} // namespace

SessionDescription default_session_description() {
    SessionDescription description;
    description.files = {{"C:\\WINDOWS\\README.TXT", kReadmeText}};
    return description;
}

Result<void> setup_default_session(const fs::path& dir) {
    Result<void> made = make_session_folder(dir);
    if (!made)
        return made;
    Result<InstallReport> installed = install_modules(dir);
    if (!installed)
        return installed.error();
    // Written through the host before any session is open; PROGMAN.INI has to be there before
    // Program Manager is started below.
    for (auto [name, text] : {std::pair<const char*, const char*>{"README.TXT", kReadmeText},
                              {"PROGMAN.INI", kProgmanIni}}) {
        if (host_file::replace(dir / "C" / "WINDOWS" / name, text) != 0)
            return Error{ErrorCode::IoError,
                         "a file of the Windows directory could not be written"};
    }
    Session session(dir);
    auto& settings = session.component<SessionSettings>();
    SessionDescription description = default_session_description();
    // A folder that already stores a driver keeps its display whole, width and height included.
    if (!settings.get("display", "driver")) {
        if (auto set = settings.set("display", "driver", description.display); !set)
            return set;
        (void)settings.set("display", "width", std::to_string(description.width));
        (void)settings.set("display", "height", std::to_string(description.height));
    }
    // install_modules leaves out what the build lacks, so without either program setup still
    // succeeds and the Startup group keeps only Notepad.
    if (fs::exists(dir / "C" / "WINDOWS" / "KESTRA" / "KESTRA.EXE") &&
        fs::exists(dir / "C" / "WINDOWS" / "PROGMAN.EXE")) {
        SessionScope scope(session);
        std::string failure = add_kestra_to_startup(session);
        if (!failure.empty())
            return Error{ErrorCode::IoError, "Kestra could not be installed"};
    }
    return {};
}

std::unique_ptr<Automation> open_default_session() {
    TempSessionFolder folder = make_temp_session_folder();
    Result<void> made = setup_default_session(folder.path());
    VERIFY(made.ok());
    return std::make_unique<Automation>(std::move(folder));
}

std::string boot_session(Automation& automation) {
    if (automation.file_exists("C:\\WINDOWS\\PROGMAN.EXE")) {
        uint16_t shell = automation.start("PROGMAN.EXE");
        if (shell <= 31)
            return "Program Manager could not start (WinExec answered " + std::to_string(shell) +
                   ")";
        return "";
    }
    // A session without a shell starts the default Startup group's programs itself.
    for (const char* command :
         {"NOTEPAD.EXE C:\\WINDOWS\\README.TXT", "C:\\WINDOWS\\KESTRA\\KESTRA.EXE"}) {
        std::string program(command);
        // Cuts the arguments off: the first command gives NOTEPAD.EXE, which has no backslash and
        // is looked for in C:\WINDOWS; the second has no space and stays whole.
        program = program.substr(0, program.find(' '));
        if (automation.file_exists(
                program.find('\\') == std::string::npos ? "C:\\WINDOWS\\" + program : program))
            automation.start(command);
    }
    return "";
}

} // namespace w16::session

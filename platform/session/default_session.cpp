#include "session/default_session.h"

#include <fstream>
#include <system_error>

#include "kernel/session_settings.h"
#include "session/install.h"
#include "session/session_folder.h"

namespace w16::session {

namespace fs = std::filesystem;

const char* const kReadmeText =
    "Welcome to w16.\r\n"
    "\r\n"
    "This is the session's sample text. Kestra, the printer utility, waits as an icon at the\r\n"
    "bottom of the screen: press Ctrl+Shift+S to print the whole screen, Ctrl+Shift+W to print\r\n"
    "this window, Ctrl+Shift+H for the list of its hotkeys, or click its icon for every "
    "command.\r\n";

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
    fs::path readme = dir / "C" / "WINDOWS" / "README.TXT";
    {
        std::ofstream out(readme, std::ios::binary | std::ios::trunc);
        out << kReadmeText;
        if (!out.flush())
            return Error{ErrorCode::IoError, "README.TXT could not be written"};
    }
    Session session(dir);
    auto& settings = session.component<SessionSettings>();
    SessionDescription description = default_session_description();
    if (!settings.get("display", "driver")) {
        if (auto set = settings.set("display", "driver", description.display); !set)
            return set;
        (void)settings.set("display", "width", std::to_string(description.width));
        (void)settings.set("display", "height", std::to_string(description.height));
    }
    return {};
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
        program = program.substr(0, program.find(' '));
        if (automation.file_exists(
                program.find('\\') == std::string::npos ? "C:\\WINDOWS\\" + program : program))
            automation.start(command);
    }
    return "";
}

} // namespace w16::session

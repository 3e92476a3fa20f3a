// The default session, exactly as `w16 setup` makes it and as a script runs on when no session is
// named: the svga display at 640x480, the default printers in WIN.INI, a sample text in
// C:\WINDOWS\README.TXT, the platform's programs and the system installed.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "kernel/result.h"
#include "session/automation.h"

namespace w16::session {

// The sample text that Notepad shows at boot.
extern const char* const kReadmeText;

SessionDescription default_session_description();

// Makes the default session in `dir` (created when missing).
Result<void> setup_default_session(const std::filesystem::path& dir);

// The default session in a fresh temporary folder, opened; the folder goes with the automation.
std::unique_ptr<Automation> open_default_session();

// Boots a session: Program Manager starts, and with it its Startup group. A failure's text, or
// empty.
std::string boot_session(Automation& automation);

} // namespace w16::session

// The platform's Print To File dialog: asks, modal to the active window, for the DOS file that a
// job printed to FILE: goes into. Its edit field is 100, OK is 1 and Cancel 2. The spooler, which
// lies below USER, asks through the prompt that install_print_to_file_dialog gives it.
#pragma once

#include <optional>
#include <string>

namespace w16 {
class Session;
}

namespace w16::user {

inline constexpr int kPrintToFileEdit = 100;

// The file name typed (as typed; the caller resolves it), or nothing when the user cancelled
// or the dialog could not be shown.
std::optional<std::string> ask_print_to_file();

// Makes the dialog the session's spooler's way to ask for a Print To File name.
void install_print_to_file_dialog(Session& session);

} // namespace w16::user

// The platform's Print To File dialog: asks, modal to the active window, for the DOS file that a
// job printed to FILE: goes into. Its edit field is 100, OK is 1 and Cancel 2.
#pragma once

#include <optional>
#include <string>

namespace w16::spooler {

inline constexpr int kPrintToFileEdit = 100;

// The file name typed (as typed; the caller resolves it), or nothing when the user cancelled
// or the dialog could not be shown.
std::optional<std::string> ask_print_to_file();

} // namespace w16::spooler

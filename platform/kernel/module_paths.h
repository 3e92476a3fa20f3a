// Where the loader finds module files: DOS paths of the caller's drives and current directory,
// the host files behind them, and the directories Windows 3.1 searched for a module (the
// program's directory, the current directory, the Windows and System directories, then PATH).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace w16 {

class Session;
class Task;

// The full DOS form of a path for the calling task (or the automation): drive, upper case, 8.3
// names, relative paths taken from the current directory. Empty when the text names no file.
std::string full_dos_path(Session& session, std::string_view dos_path);

// The host file that a DOS path names, when every directory on the way exists; the file itself
// need not.
std::optional<std::filesystem::path> host_path_of(Session& session, std::string_view dos_path);
bool dos_file_exists(Session& session, std::string_view dos_path);

// The directory part of a full DOS path, without its last backslash ("C:\" stays).
std::string dos_directory_of(std::string_view full_path);
// The last component of a DOS path.
std::string_view dos_file_name_of(std::string_view path);

std::string current_dos_directory(Session& session);
// The Windows and System directories: the one source of GetWindowsDirectory,
// GetSystemDirectory, OpenFile's search and the loader's.
std::string windows_dos_directory(Session& session);
std::string system_dos_directory(Session& session);
// The host folder where the build put the modules under their DOS names, from which sessions
// install them: W16_MODULE_DIR from the environment, else the folder the platform was built for.
std::filesystem::path built_module_folder();

// Gives a new task the caller's current drive and directories, as a DOS program gets its
// parent's.
void inherit_current_directories(Session& session, Task& task);

} // namespace w16

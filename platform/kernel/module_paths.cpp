/*
 * Turns the text of a DOS path into its full form with the caller's drive and directories, and
 * then, through the session's DriveMap, into a location on the host. Text that does not resolve
 * comes back as an empty string, nothing or false, so a caller has to test the result. The
 * directory and file name helpers work on the text alone and touch no disk.
 */
#include "kernel/module_paths.h"

#include <cstdlib>
#include <system_error>

#include "kernel/drive_map.h"
#include "kernel/session.h"
#include "kernel/task.h"

namespace w16 {

namespace {

DriveMap& drives(Session& session) {
    return session.component<DriveMap>();
}

// The root is turned away along with text that does not resolve, so the callers below can take any
// path they get as naming something inside a drive.
std::optional<DosPath> dos_path_of(Session& session, std::string_view text) {
    auto resolved = resolve_dos_path(text, drives(session).caller().directories);
    if (!resolved || resolved->is_root())
        return std::nullopt;
    return resolved.value();
}

} // namespace

std::string full_dos_path(Session& session, std::string_view dos_path) {
    auto path = dos_path_of(session, dos_path);
    return path ? path->text() : std::string();
}

std::optional<std::filesystem::path> host_path_of(Session& session, std::string_view dos_path) {
    auto path = dos_path_of(session, dos_path);
    if (!path)
        return std::nullopt;
    auto location = drives(session).locate(*path);
    if (!location)
        return std::nullopt;
    return location->path;
}

bool dos_file_exists(Session& session, std::string_view dos_path) {
    auto path = dos_path_of(session, dos_path);
    if (!path)
        return false;
    auto location = drives(session).locate(*path);
    // A location can be found for a file that is not there yet, so its presence is a test of its
    // own, and a directory of that name does not count.
    return location && location->exists && !location->directory;
}

std::string dos_directory_of(std::string_view full_path) {
    size_t slash = full_path.rfind('\\');
    if (slash == std::string_view::npos)
        return {};
    // In "C:\WIN.INI" the last backslash is at 2 and is kept, giving "C:\"; in
    // "C:\WINDOWS\WIN.INI" it is at 10 and is dropped, giving "C:\WINDOWS".
    if (slash == 2)
        return std::string(full_path.substr(0, 3));
    return std::string(full_path.substr(0, slash));
}

// The colon separates too, so "A:SETUP.EXE" gives "SETUP.EXE". The result is a view into the
// caller's text and must not outlive it.
std::string_view dos_file_name_of(std::string_view path) {
    size_t cut = path.find_last_of("\\/:");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string current_dos_directory(Session& session) {
    const CurrentDirectories& current = drives(session).caller().directories;
    return current.directory_of(current.drive).text();
}

std::string windows_dos_directory(Session&) {
    return "C:\\WINDOWS";
}

std::string system_dos_directory(Session&) {
    return "C:\\WINDOWS\\SYSTEM";
}

std::filesystem::path built_module_folder() {
    // A variable that is set but empty counts as not set.
    if (const char* folder = std::getenv("W16_MODULE_DIR"); folder && *folder)
        return folder;
    return W16_DEFAULT_MODULE_DIR;
}

// The directories copied are those of whoever is calling, so this has to run in the starter,
// before the new task does.
void inherit_current_directories(Session& session, Task& task) {
    CurrentDirectories current = drives(session).caller().directories;
    task.data<TaskDosState>().state.directories = current;
}

} // namespace w16

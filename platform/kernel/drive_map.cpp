/*
 * Turns a DOS path into a host path, one name at a time from the folder mapped to its drive
 * letter. locate gets the drive through drive(), has find_entry match each name, and refuses links
 * as well as anything but a directory on the way to the last name. The mappings in m_drives serve
 * all callers, while current directories and last errors belong to the running task or, when no
 * task runs, to m_automation. Building the map also creates the file and search tables, which must
 * exist before a task can end.
 */
#include "kernel/drive_map.h"

#include <system_error>

#include "kernel/ansi_text.h"
#include "kernel/dir_search.h"
#include "kernel/file_table.h"
#include "kernel/session.h"
#include "kernel/task.h"

namespace w16 {

namespace fs = std::filesystem;

namespace {

// A character below 'A' gives a negative difference that becomes a huge size_t, so the callers'
// single test against the array size refuses both ends: '1' is 49 - 65 = -16, which lands far past
// 25.
size_t drive_index(char letter) {
    return static_cast<size_t>(static_cast<unsigned char>(ansi::upper(letter)) - 'A');
}

// The host entry of `name` in `folder`: the name itself, or a host name that differs only in
// case. Returns the entry's status without following a link.
std::optional<std::pair<fs::path, fs::file_status>> find_entry(const fs::path& folder,
                                                               const std::string& name) {
    std::error_code error;
    fs::path exact = folder / name;
    fs::file_status status = fs::symlink_status(exact, error);
    if (!error && fs::exists(status))
        return std::pair{exact, status};
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string host_name = it->path().filename().string();
        // The wanted name is in upper case already, so folding the host's side is enough: after
        // the exact lookup has missed, "Win.ini" on the host answers to "WIN.INI".
        if (host_name.size() == name.size() && ansi::upper(host_name) == name) {
            status = fs::symlink_status(it->path(), error);
            if (error)
                return std::nullopt;
            return std::pair{it->path(), status};
        }
    }
    return std::nullopt;
}

} // namespace

DosCallerState::DosCallerState() {
    directories.drive = 'C';
    directories.directories['C' - 'A'] = {"WINDOWS"};
}

DriveMap::DriveMap(Session& session) {
    // The file components that free a task's files and searches when it ends come with the
    // drives, before any task can end: an exit hook must not be added while the hooks run.
    session.component<FileTable>();
    session.component<DirectorySearches>();
    Drive& c = m_drives['C' - 'A'];
    c.folder = session.directory() / "C";
    c.type = DriveType::Fixed;
    c.mapped = true;
}

DosResult<void> DriveMap::map_drive(char letter, fs::path folder, DriveType type) {
    size_t index = drive_index(letter);
    if (index >= m_drives.size())
        return DosError::InvalidDrive;
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return DosError::PathNotFound;
    m_drives[index] = Drive{std::move(folder), type, true};
    return {};
}

const DriveMap::Drive* DriveMap::drive(char letter) const {
    size_t index = drive_index(letter);
    if (index >= m_drives.size() || !m_drives[index].mapped)
        return nullptr;
    return &m_drives[index];
}

bool DriveMap::is_mapped(char letter) const {
    return drive(letter) != nullptr;
}

std::optional<DriveType> DriveMap::drive_type(char letter) const {
    if (const Drive* d = drive(letter))
        return d->type;
    return std::nullopt;
}

DosCallerState& DriveMap::caller() {
    if (Task* task = Task::current())
        return task->data<TaskDosState>().state;
    return m_automation;
}

void DriveMap::set_task_directory(Task& task, const DosPath& directory) {
    DosCallerState& state = task.data<TaskDosState>().state;
    state.directories.drive = directory.drive;
    state.directories.set(directory);
}

DosResult<HostLocation> DriveMap::locate(const DosPath& path) const {
    const Drive* d = drive(path.drive);
    if (!d)
        return DosError::InvalidDrive;
    std::error_code error;
    // The folder may have gone since it was mapped. symlink_status does not follow a link, so a
    // link standing in the folder's place is refused too.
    fs::file_status root = fs::symlink_status(d->folder, error);
    if (error || !fs::is_directory(root))
        return DosError::PathNotFound;

    HostLocation out;
    out.path = d->folder;
    out.exists = true;
    out.directory = true;
    for (size_t i = 0; i < path.parts.size(); ++i) {
        bool last = i + 1 == path.parts.size();
        auto entry = find_entry(out.path, path.parts[i]);
        // A missing last name is an answer, not an error: for C:\WINDOWS\NEW.TXT the result is
        // NEW.TXT under the folder found for WINDOWS, with exists false. A missing WINDOWS fails
        // instead.
        if (!entry) {
            if (!last)
                return DosError::PathNotFound;
            out.path /= path.parts[i];
            out.exists = false;
            out.directory = false;
            return out;
        }
        auto& [host, status] = *entry;
        if (fs::is_symlink(status))
            return last ? DosError::AccessDenied : DosError::PathNotFound;
        if (!last && !fs::is_directory(status))
            return DosError::PathNotFound;
        out.path = host;
        out.directory = fs::is_directory(status);
        // A host device, pipe or socket is neither a directory nor a DOS file, so it cannot be the
        // target.
        if (last && !out.directory && !fs::is_regular_file(status))
            return DosError::AccessDenied;
    }
    return out;
}

} // namespace w16

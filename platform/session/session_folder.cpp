/*
 * Tells what a folder holds, fills it with the tree and profiles a session needs, and takes them
 * away again. Filling is repeatable: folders already there are accepted, and an existing profile
 * is rewritten only when the options carry lines for it. A temporary session takes the same path
 * inside a freshly named folder, whose owner object deletes it on destruction. Failures to fill or
 * clear a folder come back as a Result, while the temporary path checks its steps with VERIFY.
 */
#include "session/session_folder.h"

#include <cstdlib>
#include <string_view>
#include <system_error>
#include <unistd.h>

#include "kernel/host_file.h"
#include "kernel/leftovers.h"

namespace w16 {

namespace fs = std::filesystem;

namespace {

// Temporary session folders are named after the process that made them, so that the next one
// made can remove those that a killed or crashed run left behind.
constexpr std::string_view kTempFolderPrefix = "w16-session-";

// Profiles are DOS text: CR LF after every line.
bool write_lines(const fs::path& file, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return host_file::replace(file, text) == 0;
}

} // namespace

// Follows symbolic links, so a link to a directory counts as that directory and a dangling link as
// Missing. Either C/WINDOWS or a regular session.ini is enough for Session. A directory that
// cannot be listed is Other, never Empty.
FolderKind classify_folder(const fs::path& dir) {
    std::error_code error;
    fs::file_status status = fs::status(dir, error);
    if (status.type() == fs::file_type::not_found)
        return FolderKind::Missing;
    if (status.type() != fs::file_type::directory)
        return FolderKind::Other;
    if (fs::is_directory(dir / "C" / "WINDOWS", error) ||
        fs::is_regular_file(dir / "session.ini", error))
        return FolderKind::Session;
    fs::directory_iterator entries(dir, error);
    if (error)
        return FolderKind::Other;
    // A default-constructed iterator is the end, so equality here means there was no first entry.
    return entries == fs::directory_iterator() ? FolderKind::Empty : FolderKind::Other;
}

// Leaves spool and anything else in the folder alone. Parts already missing are no error.
// session.ini goes last, and only once C is gone.
Result<void> remove_session_drives(const fs::path& dir) {
    std::error_code error;
    fs::remove_all(dir / "C", error);
    if (!error)
        fs::remove(dir / "session.ini", error);
    if (error)
        return Error{ErrorCode::IoError, "drive C: or session.ini cannot be removed"};
    return {};
}

// A printer's name, driver and port recur across sections: the device= line must agree with the
// entries in [devices] and [PrinterPorts].
std::vector<std::string> default_win_ini_lines() {
    return {
        "[windows]",
        "device=Office Laser,OFFLASER,LPT1:",
        "",
        "[devices]",
        "Office Laser=OFFLASER,LPT1:,LPT2:",
        "Fax Modem=FAXMODEM,COM2:",
        "Dot Matrix=DOTMATRX,LPT3:",
        "",
        "[PrinterPorts]",
        "Office Laser=OFFLASER,LPT1:,15,45,LPT2:,15,45",
        "Fax Modem=FAXMODEM,COM2:,15,45",
        "Dot Matrix=DOTMATRX,LPT3:,15,45",
        "",
        "[ports]",
        "LPT1:=",
        "LPT2:=",
        "LPT3:=",
        "COM1:=9600,n,8,1",
        "COM2:=9600,n,8,1",
        "COM3:=9600,n,8,1",
        "COM4:=9600,n,8,1",
        "FILE:=",
    };
}

Result<void> make_session_folder(const fs::path& dir, const SessionFolderOptions& options) {
    std::error_code error;
    for (const fs::path& folder :
         {dir, dir / "C", dir / "C" / "WINDOWS", dir / "C" / "WINDOWS" / "SYSTEM", dir / "spool"}) {
        fs::create_directories(folder, error);
        if (error || !fs::is_directory(folder))
            return Error{ErrorCode::IoError, "cannot make the session's folders"};
    }
    fs::path win_ini = dir / "C" / "WINDOWS" / "WIN.INI";
    if (options.win_ini_lines || !fs::exists(win_ini, error)) {
        if (!write_lines(win_ini,
                         options.win_ini_lines ? *options.win_ini_lines : default_win_ini_lines()))
            return Error{ErrorCode::IoError, "cannot write WIN.INI"};
    }
    fs::path session_ini = dir / "session.ini";
    if (options.session_ini_lines || !fs::exists(session_ini, error)) {
        // With no lines given, this writes an empty file.
        if (!write_lines(session_ini, options.session_ini_lines ? *options.session_ini_lines
                                                                : std::vector<std::string>{}))
            return Error{ErrorCode::IoError, "cannot write session.ini"};
    }
    return {};
}

TempSessionFolder::~TempSessionFolder() {
    remove();
}

TempSessionFolder::TempSessionFolder(TempSessionFolder&& other) noexcept
    : m_path(std::move(other.m_path)) {
    // A moved-from path has no guaranteed value; unless cleared, the other destructor could delete
    // the folder now owned here.
    other.m_path.clear();
}

TempSessionFolder& TempSessionFolder::operator=(TempSessionFolder&& other) noexcept {
    if (this != &other) {
        // The folder held so far must go before its path is overwritten. On self-assignment this
        // would delete the object's own folder, hence the check.
        remove();
        m_path = std::move(other.m_path);
        other.m_path.clear();
    }
    return *this;
}

void TempSessionFolder::remove() {
    if (m_path.empty())
        return;
    std::error_code error;
    // Read-only files go with their folder: the folder's own permission is what counts.
    fs::remove_all(m_path, error);
    // Cleared even if the deletion failed, so a later call does nothing.
    m_path.clear();
}

TempSessionFolder make_temp_session_folder(const SessionFolderOptions& options) {
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    VERIFY(!error);
    remove_stale_temp_folders(base, kTempFolderPrefix);
    std::string pattern =
        (base / (std::string(kTempFolderPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
    // mkdtemp overwrites the six X's in place, so process 1234 gets w16-session-1234- plus six
    // characters, and pattern then holds the real path.
    VERIFY(::mkdtemp(pattern.data()) != nullptr);
    TempSessionFolder folder{fs::path(pattern)};
    VERIFY(make_session_folder(folder.path(), options).ok());
    return folder;
}

} // namespace w16

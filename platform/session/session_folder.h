// Making a session folder: drive C: with its Windows and System directories and WIN.INI, the
// spool folder, and the session settings file.
//
//   DIR/C/                 drive C:
//   DIR/C/WINDOWS/         the Windows directory, WIN.INI in it
//   DIR/C/WINDOWS/SYSTEM/  the System directory
//   DIR/spool/             where printed jobs land
//   DIR/session.ini        the session's settings (display, port transfer times)
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kernel/result.h"

namespace w16 {

struct SessionFolderOptions {
    // The lines of WIN.INI; when not given, the default printers (Office Laser on LPT1: as the
    // default, Fax Modem on COM2:, Dot Matrix on LPT3:) with their ports.
    std::optional<std::vector<std::string>> win_ini_lines;
    // The lines of session.ini; an existing file is kept when not given.
    std::optional<std::vector<std::string>> session_ini_lines;
};

// What a host folder holds, as the commands that make or open a session see it.
enum class FolderKind : uint8_t {
    Missing, // nothing by that name: a session can be made there
    Empty,   // an empty folder: the same
    Session, // a session folder: drive C: with its Windows directory, or session.ini
    Other,   // anything else (a file, or a folder of other things), never made into a session
};
FolderKind classify_folder(const std::filesystem::path& dir);

// Removes a session's drive C: and its settings, so that the default session can be made there
// again; the spool folder, with the jobs printed so far, stays.
Result<void> remove_session_drives(const std::filesystem::path& dir);

// The WIN.INI lines of a default session.
std::vector<std::string> default_win_ini_lines();

// Creates the folders and files that are missing in `dir` (which is created too). WIN.INI is
// written when it is missing or the options give its lines.
Result<void> make_session_folder(const std::filesystem::path& dir,
                                 const SessionFolderOptions& options = {});

// A session folder in a fresh temporary directory, removed with the object.
class TempSessionFolder {
public:
    TempSessionFolder() = default;
    explicit TempSessionFolder(std::filesystem::path path) : m_path(std::move(path)) {}
    ~TempSessionFolder();
    TempSessionFolder(TempSessionFolder&& other) noexcept;
    TempSessionFolder& operator=(TempSessionFolder&& other) noexcept;
    TempSessionFolder(const TempSessionFolder&) = delete;
    TempSessionFolder& operator=(const TempSessionFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // The host folder of drive C:.
    std::filesystem::path drive_c() const { return m_path / "C"; }

private:
    void remove();
    std::filesystem::path m_path;
};

// Makes a session folder in a new directory under the host's temporary folder. VERIFYs that it
// could: tests and the script runner cannot go on without one.
TempSessionFolder make_temp_session_folder(const SessionFolderOptions& options = {});

} // namespace w16

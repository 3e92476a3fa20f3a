// The session's drives: each drive letter in use names a host folder of the session (drive C: is
// the session folder's "C"), and every DOS path is found on the host only through here. The walk
// from a drive's folder takes one stored name at a time, matches host names without regard to
// case, and never follows a symbolic link, so no path reaches a host file outside its drive.
//
// Each task has a current drive and a current directory per drive (drive C:, "\WINDOWS" when it
// starts; the loader may set another with set_task_directory), and the DOS error and errno of
// its last DOS call. Code that runs on no task (the automation, tests) has one such state of its
// own per session.
#pragma once

#include <array>
#include <filesystem>
#include <optional>

#include "kernel/component_set.h"
#include "kernel/dos_error.h"
#include "kernel/dos_path.h"

namespace w16 {

class Session;
class Task;

// GetDriveType's answers.
enum class DriveType : uint16_t { Removable = 2, Fixed = 3, Remote = 4 };

// The DOS state of one caller. The last errors are kept as the C runtime's _doserrno and errno
// words, which the system's code reads through pointers.
struct DosCallerState {
    CurrentDirectories directories;
    uint16_t dos_error = 0;
    int16_t crt_errno = 0;

    DosCallerState();
    void fail(DosError error) { fail(error, crt_errno_for(error)); }
    void fail(DosError error, CrtErrno crt) {
        dos_error = static_cast<uint16_t>(error);
        crt_errno = static_cast<int16_t>(crt);
    }
};

class TaskDosState : public Component {
public:
    explicit TaskDosState(Task&) {}
    DosCallerState state;
};

// Where a DOS path lies on the host.
struct HostLocation {
    std::filesystem::path path;
    bool exists = false;
    bool directory = false;
};

class DriveMap : public Component {
public:
    explicit DriveMap(Session& session);

    // Maps `letter` to a host folder, which must exist. Drive C: can be mapped elsewhere too.
    DosResult<void> map_drive(char letter, std::filesystem::path folder,
                              DriveType type = DriveType::Fixed);
    bool is_mapped(char letter) const;
    std::optional<DriveType> drive_type(char letter) const;

    // The DOS state of the caller: the calling task's, or the automation's.
    DosCallerState& caller();
    // Makes `directory` the task's current drive and that drive's current directory.
    static void set_task_directory(Task& task, const DosPath& directory);

    // Finds `path` on the host. Every directory on the way must exist (PathNotFound otherwise);
    // the last name may be missing, and then names the host path it would be created at.
    DosResult<HostLocation> locate(const DosPath& path) const;

private:
    struct Drive {
        std::filesystem::path folder;
        DriveType type = DriveType::Fixed;
        bool mapped = false;
    };
    const Drive* drive(char letter) const;

    std::array<Drive, 26> m_drives;
    DosCallerState m_automation;
};

} // namespace w16

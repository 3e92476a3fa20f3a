// The session's profiles in memory. A profile is read from disk on first use and read again
// whenever the file on disk has changed since (another program, a script step), so every reader
// sees what the disk holds. Every write goes to disk at once, replacing the file atomically: when
// that fails, the file and the cached profile stay as they were. A flush therefore has nothing
// left to write, and the disk is current at every moment, session end included.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "kernel/component_set.h"
#include "kernel/dos_error.h"
#include "kernel/dos_path.h"
#include "kernel/file_system.h"
#include "kernel/profile.h"

namespace w16 {

class Session;

// What a change to a profile did.
enum class ProfileChange { Changed, Unchanged, Refused };

class ProfileStore : public Component {
public:
    // Profiles are text of a few kilobytes; a larger file is read up to this size.
    static constexpr size_t kReadLimit = 1 << 20;

    explicit ProfileStore(Session& session);

    // WIN.INI in the Windows directory.
    static DosPath win_ini();
    // The profile a private profile call names: a bare file name lies in the Windows directory,
    // anything else is resolved as a path of the caller.
    DosResult<DosPath> private_profile(std::string_view file_name);

    // The profile as the disk holds it now; an empty one when the file is missing or unreadable.
    const ProfileFile& read(const DosPath& path);
    // Applies `change` to the current profile and writes the result to disk.
    DosResult<void> write(const DosPath& path,
                          const std::function<ProfileChange(ProfileFile&)>& change);
    // Makes sure the disk holds every write (it always does) and forgets cached copies, so the
    // next read comes from disk.
    void flush();

private:
    struct Cached {
        ProfileFile file;
        std::optional<FileStamp> stamp;
        uint64_t generation = 0;
    };
    Cached& current(const DosPath& path);

    FileSystem& m_files;
    std::map<std::string, Cached> m_cache;
};

} // namespace w16

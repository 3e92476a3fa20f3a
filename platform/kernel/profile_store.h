// The session's profiles in memory. A profile is read from disk on first use and read again
// whenever the file on disk has changed since (another program, a script step), so every reader
// sees what the disk holds, or what a task has written and not yet put on disk.
//
// A task's writes go to the cached profile, which every reader sees at once, and the file is
// replaced once, when the task next waits (for a message, a yield, any wait) or ends: a program
// that writes several keys at once, as Program Manager saving its groups or a printer driver its
// settings, writes them as one replacement of the file, so a kill leaves the old file or the new
// one and never half of the change. WriteProfileString(NULL, NULL, NULL) and the end of the
// session put every pending write on disk too. Writes from outside any task (the automation)
// go to disk at once. A replacement that fails is shown to the user, and the profile is read
// again from what the disk holds.
//
// A profile is read whole. One too large to read (kReadLimit) is read up to the limit, and every
// write to it is refused with a message, so that a write never drops what was not read.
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
    // The largest profile that is read and written: far above any real one.
    static constexpr size_t kReadLimit = 16u << 20;

    explicit ProfileStore(Session& session);
    ~ProfileStore() override;

    // WIN.INI in the Windows directory.
    static DosPath win_ini();
    // The profile a private profile call names: a bare file name lies in the Windows directory,
    // anything else is resolved as a path of the caller.
    DosResult<DosPath> private_profile(std::string_view file_name);

    // The profile as the disk holds it now, with the writes still pending; an empty one when the
    // file is missing or unreadable.
    const ProfileFile& read(const DosPath& path);
    // Applies `change` to the current profile; the result goes to disk at once outside a task,
    // at the task's next wait inside one.
    DosResult<void> write(const DosPath& path,
                          const std::function<ProfileChange(ProfileFile&)>& change);
    // Puts every pending write on disk; false when one could not be written (it was shown).
    bool write_pending();
    // Puts every pending write on disk and forgets cached copies, so the next read comes from
    // disk; false as write_pending.
    bool flush();

private:
    struct Cached {
        DosPath path;
        ProfileFile file;
        std::optional<FileStamp> stamp;
        uint64_t generation = 0;
        bool pending = false;   // written, not yet on disk
        bool too_large = false; // read only up to kReadLimit: never written
    };
    Cached& current(const DosPath& path);
    DosResult<void> replace(const DosPath& path, Cached& cached);

    FileSystem& m_files;
    std::map<std::string, Cached> m_cache;
    bool m_pending = false;
    bool m_writing = false;
};

} // namespace w16

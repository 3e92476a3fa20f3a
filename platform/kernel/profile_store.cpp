/*
 * Serves every profile from a cache keyed by the text of its DOS path. Reads and writes both go
 * through current, which decides between the cached copy and the disk; a write edits a copy of the
 * profile and then either marks the entry pending or replaces the file at once. Pending entries
 * are put on disk by write_pending, which the scheduler's wait and exit hooks, flush and the
 * destructor call. An entry that cannot be written is dropped, so the next read goes back to the
 * disk.
 */
#include "kernel/profile_store.h"

#include <vector>

#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "kernel/system_message.h"
#include "kernel/task.h"

namespace w16 {

// The hooks hold a pointer to this store, so it must stay in place for as long as the scheduler
// can run them.
ProfileStore::ProfileStore(Session& session) : m_files(session.component<FileSystem>()) {
    // What a task wrote reaches the disk when it gives way or ends.
    session.scheduler().add_wait_hook([this](Task&) { (void)write_pending(); });
    session.scheduler().add_exit_hook([this](Task&) { (void)write_pending(); });
}

ProfileStore::~ProfileStore() {
    (void)write_pending();
}

DosPath ProfileStore::win_ini() {
    return DosPath{'C', {"WINDOWS", "WIN.INI"}};
}

// "APP.INI" becomes C:\WINDOWS\APP.INI, while "A:APP.INI" has a colon and is resolved as a path.
DosResult<DosPath> ProfileStore::private_profile(std::string_view file_name) {
    if (file_name.find_first_of("\\/:") == std::string_view::npos) {
        auto name = normalize_dos_name(file_name);
        if (!name)
            return name.error();
        return DosPath{'C', {"WINDOWS", *name}};
    }
    return m_files.resolve(file_name);
}

ProfileStore::Cached& ProfileStore::current(const DosPath& path) {
    std::string key = path.text();
    auto it = m_cache.find(key);
    // Pending writes are the profile as it is: the disk has not caught up yet.
    if (it != m_cache.end() && it->second.pending)
        return it->second;
    // The stamp is taken before the bytes are read. If the file changes in between, the older
    // stamp no longer matches next time and the file is read again.
    std::optional<FileStamp> stamp = m_files.stamp(path);
    // A missing file has no stamp and so is looked for on every call, until it appears.
    if (it != m_cache.end() && stamp && it->second.stamp == stamp &&
        it->second.generation == m_files.generation())
        return it->second;
    Cached fresh;
    fresh.path = path;
    fresh.stamp = stamp;
    fresh.generation = m_files.generation();
    if (stamp) {
        // The one byte past the limit tells a file of exactly kReadLimit bytes from a larger one.
        auto bytes = m_files.read_file(path, kReadLimit + 1);
        if (bytes) {
            fresh.too_large = bytes->size() > kReadLimit;
            if (fresh.too_large)
                bytes->resize(kReadLimit);
            fresh.file = ProfileFile::parse(*bytes);
        } else {
            // Unreadable now (a fault, a lock): read again next time.
            fresh.stamp.reset();
        }
    }
    return m_cache.insert_or_assign(key, std::move(fresh)).first->second;
}

// The reference points into the cache. A later read may overwrite the entry, and a flush or a
// failed write removes it, so take what is needed before the task waits.
const ProfileFile& ProfileStore::read(const DosPath& path) {
    return current(path).file;
}

DosResult<void> ProfileStore::replace(const DosPath& path, Cached& cached) {
    if (auto written = m_files.replace_file(path, cached.file.serialize()); !written)
        return written;
    cached.pending = false;
    // The new stamp and generation keep the store's own write from looking like a change by
    // another program.
    cached.stamp = m_files.stamp(path);
    cached.generation = m_files.generation();
    return {};
}

DosResult<void> ProfileStore::write(const DosPath& path,
                                    const std::function<ProfileChange(ProfileFile&)>& change) {
    Cached& cached = current(path);
    if (cached.too_large) {
        show_system_message("Profile",
                            "The file " + path.text() +
                                " is too large to be changed. Make it smaller and try again.",
                            0x0010 /* MB_ICONSTOP */);
        return DosError::InvalidFunction;
    }
    // The change works on a copy, so one that is refused leaves the cached profile as it was.
    ProfileFile changed = cached.file;
    switch (change(changed)) {
    case ProfileChange::Refused:
        return DosError::InvalidFunction;
    case ProfileChange::Unchanged:
        return {};
    case ProfileChange::Changed:
        break;
    }
    if (Task::current()) {
        cached.file = std::move(changed);
        cached.pending = true;
        m_pending = true;
        return {};
    }
    // The entry takes the new content only once the file has been replaced; after a failure
    // readers still see the old profile.
    Cached next = cached;
    next.file = std::move(changed);
    if (auto written = replace(path, next); !written)
        return written;
    cached = std::move(next);
    return {};
}

bool ProfileStore::write_pending() {
    // Showing a failure waits for the user, and that wait comes back here.
    if (!m_pending || m_writing)
        return true;
    m_writing = true;
    m_pending = false;
    std::vector<std::string> failed;
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (!it->second.pending || replace(it->second.path, it->second)) {
            ++it;
            continue;
        }
        // What could not be written is gone: the profile is what the disk holds.
        failed.push_back(it->second.path.text());
        it = m_cache.erase(it);
    }
    // Cleared before the messages, so that writes made while the user reads one can still reach
    // the disk.
    m_writing = false;
    // The names were gathered first because a message waits, and another task may change the cache
    // meanwhile, which must not happen during the loop above.
    for (const std::string& name : failed)
        show_system_message("Profile",
                            "The changes to " + name +
                                " cannot be written. The disk may be full or the file read-only.",
                            0x0010 /* MB_ICONSTOP */);
    return failed.empty();
}

bool ProfileStore::flush() {
    bool written = write_pending();
    m_cache.clear();
    return written;
}

} // namespace w16

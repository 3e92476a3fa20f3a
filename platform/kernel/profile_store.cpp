#include "kernel/profile_store.h"

#include "kernel/session.h"

namespace w16 {

ProfileStore::ProfileStore(Session& session) : m_files(session.component<FileSystem>()) {}

DosPath ProfileStore::win_ini() {
    return DosPath{'C', {"WINDOWS", "WIN.INI"}};
}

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
    std::optional<FileStamp> stamp = m_files.stamp(path);
    auto it = m_cache.find(key);
    if (it != m_cache.end() && stamp && it->second.stamp == stamp &&
        it->second.generation == m_files.generation())
        return it->second;
    Cached fresh;
    fresh.stamp = stamp;
    fresh.generation = m_files.generation();
    if (stamp) {
        auto bytes = m_files.read_file(path, kReadLimit);
        if (bytes) {
            fresh.file = ProfileFile::parse(*bytes);
        } else {
            // Unreadable now (a fault, a lock): read again next time.
            fresh.stamp.reset();
        }
    }
    return m_cache.insert_or_assign(key, std::move(fresh)).first->second;
}

const ProfileFile& ProfileStore::read(const DosPath& path) {
    return current(path).file;
}

DosResult<void> ProfileStore::write(const DosPath& path,
                                    const std::function<ProfileChange(ProfileFile&)>& change) {
    ProfileFile changed = current(path).file;
    switch (change(changed)) {
    case ProfileChange::Refused:
        return DosError::InvalidFunction;
    case ProfileChange::Unchanged:
        return {};
    case ProfileChange::Changed:
        break;
    }
    if (auto written = m_files.replace_file(path, changed.serialize()); !written)
        return written;
    m_cache.insert_or_assign(path.text(),
                             Cached{std::move(changed), m_files.stamp(path), m_files.generation()});
    return {};
}

void ProfileStore::flush() {
    m_cache.clear();
}

} // namespace w16

/*
 * Carries out DOS file operations on host files and turns host failures into DOS errors. Most
 * operations first ask m_faults whether to fail, then have m_drives find the host path, check the
 * DOS rules that the host would not enforce, and only then make the system call. Read-only is kept
 * in the host file's mode, while Hidden and System live in m_attributes under the host path, so
 * code that creates or removes a file must keep that table in step. m_generation goes up whenever
 * a file is created, truncated, removed or replaced through here.
 */
#include "kernel/file_system.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel/ansi_text.h"
#include "kernel/drive_map.h"
#include "kernel/file_fault.h"
#include "kernel/host_file.h"
#include "kernel/session.h"

namespace w16 {

namespace fs = std::filesystem;

namespace {

// A file counts as read-only when nobody may write it, so a single write bit for owner, group or
// others is enough to clear the attribute.
bool host_read_only(const struct stat& st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// lstat describes a link itself and not its target, in keeping with a drive walk that follows
// none.
DosResult<struct stat> host_stat(const fs::path& host) {
    struct stat st {};
    if (::lstat(host.c_str(), &st) != 0)
        return dos_error_from_host(errno);
    return st;
}

} // namespace

FileSystem::FileSystem(Session& session)
    : m_drives(session.component<DriveMap>()), m_faults(session.component<FileFaults>()) {}

DosResult<DosPath> FileSystem::resolve(std::string_view text, NameKind last) {
    return resolve_dos_path(text, m_drives.caller().directories, last);
}

uint8_t FileSystem::extra_attributes(const std::string& host) const {
    auto it = m_attributes.find(host);
    return it == m_attributes.end() ? 0 : it->second;
}

// The shared start of open and replace_file. A pending fault is used up before the path is looked
// at, and a directory is refused; a missing last name passes with exists false, for the caller to
// judge.
DosResult<HostLocation> FileSystem::locate_file(const DosPath& path) {
    if (auto fault = m_faults.check_operation(); !fault)
        return fault.error();
    auto where = m_drives.locate(path);
    if (where && (path.is_root() || where->directory))
        return DosError::AccessDenied;
    return where;
}

DosResult<std::unique_ptr<DosFile>> FileSystem::open(const DosPath& path, FileAccess access,
                                                     OpenMode mode, uint8_t attributes) {
    auto where = locate_file(path);
    if (!where)
        return where.error();

    // O_NOFOLLOW makes the open fail if the last name has become a link since locate looked at it.
    int flags = O_CLOEXEC | O_NOFOLLOW;
    if (mode == OpenMode::Existing) {
        if (!where->exists)
            return DosError::FileNotFound;
        auto st = host_stat(where->path);
        if (!st)
            return st.error();
        // Checked here because the host may let a privileged process write to a file that has no
        // write bits.
        if (access != FileAccess::Read && host_read_only(*st))
            return DosError::AccessDenied;
        flags |= access == FileAccess::Read    ? O_RDONLY
                 : access == FileAccess::Write ? O_WRONLY
                                               : O_RDWR;
    } else {
        if (where->exists) {
            auto st = host_stat(where->path);
            if (!st)
                return st.error();
            if (host_read_only(*st))
                return DosError::AccessDenied;
        }
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        // A file that is created or truncated is open for both reading and writing, whatever
        // access was asked for.
        access = FileAccess::ReadWrite;
    }
    int fd = ::open(where->path.c_str(), flags, 0666);
    if (fd < 0)
        return dos_error_from_host(errno);
    if (mode == OpenMode::CreateOrTruncate) {
        ++m_generation;
        std::string host = where->path.string();
        // The mode changes after the open, so this handle can still write the new file while later
        // opens for writing are refused.
        if (attributes & dos_attribute::ReadOnly)
            ::fchmod(fd, 0444);
        uint8_t extra = attributes & (dos_attribute::Hidden | dos_attribute::System);
        // Creating over an existing file sets its marks anew: without Hidden or System in the
        // request, the old entry has to go.
        if (extra)
            m_attributes[host] = extra;
        else
            m_attributes.erase(host);
    }
    DosPath stored = path;
    // locate_file has refused a root, so there is a last name to replace.
    if (where->exists)
        stored.parts.back() = ansi::upper(where->path.filename().string());
    return std::make_unique<DosFile>(fd, access, std::move(stored), m_faults, m_generation);
}

// Asks for no fault, so looking at a file does not use up a failure meant for an operation. Unlike
// open, it accepts directories.
DosResult<DirectoryEntry> FileSystem::stat(const DosPath& path) {
    auto where = m_drives.locate(path);
    if (!where)
        return where.error();
    if (!where->exists)
        return DosError::FileNotFound;
    auto st = host_stat(where->path);
    if (!st)
        return st.error();
    DirectoryEntry entry;
    entry.name = path.name();
    if (where->directory) {
        entry.attributes = dos_attribute::Directory;
    } else {
        entry.attributes = dos_attribute::Archive | extra_attributes(where->path.string());
        if (host_read_only(*st))
            entry.attributes |= dos_attribute::ReadOnly;
        // DOS sizes have 32 bits, so a larger host file is shown as 0xFFFFFFFF and not as its size
        // modulo 4 GB.
        entry.size = static_cast<uint32_t>(std::min<int64_t>(st->st_size, 0xFFFFFFFFll));
    }
    auto [date, time] = dos_date_time(st->st_mtim.tv_sec);
    entry.date = date;
    entry.time = time;
    return entry;
}

DosResult<void> FileSystem::set_attributes(const DosPath& path, uint8_t attributes) {
    if (auto fault = m_faults.check_operation(); !fault)
        return fault.error();
    auto where = m_drives.locate(path);
    if (!where)
        return where.error();
    if (!where->exists)
        return DosError::FileNotFound;
    if (where->directory || (attributes & (dos_attribute::Directory | dos_attribute::VolumeId)))
        return DosError::AccessDenied;
    auto st = host_stat(where->path);
    if (!st)
        return st.error();
    // Setting read-only clears all write bits, 0644 to 0444; clearing it gives back the owner's
    // alone, 0444 to 0644. Execute bits stay as they were.
    mode_t mode =
        (attributes & dos_attribute::ReadOnly) ? (st->st_mode & 0555) : (st->st_mode | 0200);
    // The mask drops the file type bits that st_mode carries beside the permissions.
    if (::chmod(where->path.c_str(), mode & 07777) != 0)
        return dos_error_from_host(errno);
    uint8_t extra = attributes & (dos_attribute::Hidden | dos_attribute::System);
    if (extra)
        m_attributes[where->path.string()] = extra;
    else
        m_attributes.erase(where->path.string());
    return {};
}

DosResult<void> FileSystem::remove_file(const DosPath& path) {
    if (auto fault = m_faults.check_operation(); !fault)
        return fault.error();
    auto where = m_drives.locate(path);
    if (!where)
        return where.error();
    if (!where->exists)
        return DosError::FileNotFound;
    if (where->directory)
        return DosError::AccessDenied;
    auto st = host_stat(where->path);
    if (!st)
        return st.error();
    // The host's unlink goes by the rights on the folder and would remove a read-only file, so the
    // DOS rule is applied here.
    if (host_read_only(*st))
        return DosError::AccessDenied;
    if (::unlink(where->path.c_str()) != 0)
        return dos_error_from_host(errno);
    ++m_generation;
    // Otherwise a later file of the same name would start out hidden or system.
    m_attributes.erase(where->path.string());
    return {};
}

DosResult<void> FileSystem::make_directory(const DosPath& path) {
    if (auto fault = m_faults.check_operation(); !fault)
        return fault.error();
    if (path.is_root())
        return DosError::AccessDenied;
    auto where = m_drives.locate(path);
    if (!where)
        return where.error();
    // A missing last name is what is wanted here. A full drive gives AccessDenied, the same as a
    // name already in use.
    if (where->exists || m_faults.drive_full(path.drive))
        return DosError::AccessDenied;
    if (::mkdir(where->path.c_str(), 0777) != 0)
        return dos_error_from_host(errno);
    return {};
}

DosResult<void> FileSystem::remove_directory(const DosPath& path,
                                             const CurrentDirectories& caller) {
    if (auto fault = m_faults.check_operation(); !fault)
        return fault.error();
    if (path.is_root())
        return DosError::AccessDenied;
    auto where = m_drives.locate(path);
    if (!where)
        return where.error();
    if (!where->exists || !where->directory)
        return DosError::PathNotFound;
    // Only the given caller's current directory on that drive is protected; other tasks'
    // directories are not looked at.
    if (caller.directory_of(path.drive) == path)
        return DosError::CurrentDirectory;
    std::error_code error;
    // Counts host entries that no DOS listing shows as well, so a directory that looks empty to a
    // program may still be refused.
    if (!fs::is_empty(where->path, error) || error)
        return DosError::AccessDenied;
    if (::rmdir(where->path.c_str()) != 0)
        return dos_error_from_host(errno);
    return {};
}

// Matches the last name of the pattern against the entries of its parent directory. The result is
// never an empty list: no match gives NoMoreFiles.
DosResult<std::vector<DirectoryEntry>> FileSystem::list(const DosPath& pattern,
                                                        uint8_t attributes) {
    if (auto fault = m_faults.check_operation(); !fault)
        return fault.error();
    if (pattern.is_root())
        return DosError::FileNotFound;
    DosPath directory = pattern.parent();
    auto where = m_drives.locate(directory);
    if (!where)
        return where.error();
    if (!where->exists || !where->directory)
        return DosError::PathNotFound;
    // The volume label is the only entry a label search finds, and the session's drives have
    // none.
    if (attributes == dos_attribute::VolumeId)
        return DosError::NoMoreFiles;

    const std::string& wanted = pattern.name();
    auto visible = [&](uint8_t entry_attributes) {
        // Hidden, System and Directory entries appear only if the search asks for them, beside the
        // ordinary ones: a hidden file fails a search with 0 and passes one with Hidden. Read-only
        // and archive bits hide nothing.
        uint8_t special = entry_attributes & (dos_attribute::Hidden | dos_attribute::System |
                                              dos_attribute::Directory);
        return (special & ~attributes) == 0;
    };

    std::vector<DirectoryEntry> out;
    auto own = stat(directory);
    if (!directory.is_root() && (attributes & dos_attribute::Directory)) {
        // A root has no dot entries. Elsewhere both carry the date of the listed directory itself,
        // ".." included.
        for (const char* dots : {".", ".."}) {
            if (!dos_name_matches(wanted, dots))
                continue;
            DirectoryEntry entry;
            entry.name = dots;
            entry.attributes = dos_attribute::Directory;
            if (own) {
                entry.date = own->date;
                entry.time = own->time;
            }
            out.push_back(entry);
        }
    }

    // Kept apart from the dot entries so that these stay in front after the sort.
    std::vector<DirectoryEntry> found;
    std::error_code error;
    for (fs::directory_iterator it(where->path, error), end; !error && it != end;
         it.increment(error)) {
        std::string name = ansi::upper(it->path().filename().string());
        // A host name that is not in 8.3 form once in upper case is left out, as no DOS path could
        // name it.
        if (!is_stored_dos_name(name) || !dos_name_matches(wanted, name))
            continue;
        auto st = host_stat(it->path());
        // An entry may vanish between the listing and this call, and a link could not be opened
        // through locate, so both are passed over.
        if (!st || S_ISLNK(st->st_mode))
            continue;
        DirectoryEntry entry;
        entry.name = name;
        if (S_ISDIR(st->st_mode)) {
            entry.attributes = dos_attribute::Directory;
        } else if (S_ISREG(st->st_mode)) {
            entry.attributes = dos_attribute::Archive | extra_attributes(it->path().string());
            if (host_read_only(*st))
                entry.attributes |= dos_attribute::ReadOnly;
            entry.size = static_cast<uint32_t>(std::min<int64_t>(st->st_size, 0xFFFFFFFFll));
        } else {
            continue;
        }
        if (!visible(entry.attributes))
            continue;
        auto [date, time] = dos_date_time(st->st_mtim.tv_sec);
        entry.date = date;
        entry.time = time;
        found.push_back(std::move(entry));
    }
    // An error halfway drops the entries found so far; a partial list would look complete to the
    // caller.
    if (error)
        return DosError::PathNotFound;
    // The host gives entries in no fixed order, so they are sorted by name for a repeatable
    // result.
    std::sort(found.begin(), found.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    for (auto& entry : found)
        out.push_back(std::move(entry));
    if (out.empty())
        return DosError::NoMoreFiles;
    return out;
}

DosResult<std::string> FileSystem::read_file(const DosPath& path, size_t limit) {
    auto file = open(path, FileAccess::Read, OpenMode::Existing);
    if (!file)
        return file.error();
    auto length = (*file)->size();
    if (!length)
        return length.error();
    // A file longer than the limit is cut without an error: 5000 bytes with a limit of 4096 give
    // the first 4096.
    std::string bytes(static_cast<size_t>(std::min<uint64_t>(*length, limit)), '\0');
    auto got = (*file)->read(bytes.data(), bytes.size());
    if (!got)
        return got.error();
    // The read may return less than the size measured before, and the unread zeros must not pass
    // for file content.
    bytes.resize(*got);
    return bytes;
}

// Writes the new bytes to a second file in the same folder, syncs it and then puts it over the
// target. Up to that last step a failure removes the second file and leaves the old one with its
// old content.
DosResult<void> FileSystem::replace_file(const DosPath& path, std::string_view bytes) {
    auto where = locate_file(path);
    if (!where)
        return where.error();
    mode_t mode = 0666;
    if (where->exists) {
        auto st = host_stat(where->path);
        if (!st)
            return st.error();
        if (host_read_only(*st))
            return DosError::AccessDenied;
        // The new file takes over the old one's permissions, since it is a different host file
        // that replaces it.
        mode = st->st_mode & 07777;
    }

    // The aside file's name is no DOS name, so no listing ever shows it.
    fs::path aside = where->path.parent_path() / (".w16-aside-" + std::to_string(::getpid()) + "-" +
                                                  std::to_string(++m_aside_counter));
    // O_EXCL refuses a name already present, so a file left behind by another run is never written
    // into.
    int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0)
        return dos_error_from_host(errno);
    // For failures while fd is still open. Once it has been closed, the steps below remove the
    // aside file themselves, as a second close could hit a descriptor reused elsewhere.
    auto fail = [&](DosError error) -> DosResult<void> {
        ::close(fd);
        ::unlink(aside.c_str());
        return error;
    };
    FileFaults::WriteAllowance allowance = m_faults.allow_write(path.drive, bytes.size());
    size_t done = 0;
    // The host may write fewer bytes than asked, so the loop goes on from where it stopped; a call
    // interrupted by a signal is repeated.
    while (done < allowance.allowed) {
        ssize_t put = ::write(fd, bytes.data() + done, allowance.allowed - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return fail(dos_error_from_host(errno));
        }
        done += static_cast<size_t>(put);
    }
    // The bytes allowed before the fault went to the aside file and vanish with it, so a cut write
    // does not shorten the target.
    if (allowance.error != DosError::None)
        return fail(allowance.error);
    // The new bytes are on the disk before they take the old file's place.
    if (::fchmod(fd, mode) != 0 || !host_file::sync(fd)) {
        int saved = errno;
        return fail(saved == ENOSPC ? DosError::DiskFull : DosError::WriteFault);
    }
    if (::close(fd) != 0) {
        ::unlink(aside.c_str());
        return DosError::WriteFault;
    }
    if (auto fault = m_faults.check_replacement(); !fault) {
        ::unlink(aside.c_str());
        return fault.error();
    }
    // The result is a host error number, 0 for success, and is translated directly without reading
    // errno.
    if (int error = host_file::put_in_place(aside, where->path); error != 0) {
        ::unlink(aside.c_str());
        return dos_error_from_host(error);
    }
    // The Hidden and System marks need no change, as they are kept under the path and the path is
    // the same.
    ++m_generation;
    return {};
}

// Combines the time in nanoseconds, the size and the inode number, so a file swapped for another
// of equal size and time can still be told apart. A missing file, a directory or a failed lookup
// gives no stamp.
std::optional<FileStamp> FileSystem::stamp(const DosPath& path) {
    auto where = m_drives.locate(path);
    if (!where || !where->exists || where->directory)
        return std::nullopt;
    auto st = host_stat(where->path);
    if (!st)
        return std::nullopt;
    return FileStamp{static_cast<int64_t>(st->st_mtim.tv_sec) * 1000000000 + st->st_mtim.tv_nsec,
                     static_cast<int64_t>(st->st_size), static_cast<uint64_t>(st->st_ino)};
}

} // namespace w16

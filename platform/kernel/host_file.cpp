/*
 * Drives the POSIX calls that put a file in place and reports failures as errno values, 0 for
 * success. replace fills the part file, syncs and closes it, and only then has put_in_place rename
 * it. The first error skips the steps that remain and is the one returned.
 */
#include "kernel/host_file.h"

#include "kernel/leftovers.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace w16::host_file {

bool sync(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

void sync_folder(const std::filesystem::path& folder) {
    // A bare file name has an empty parent path, which stands for the current folder.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // A folder that cannot be synced (some file systems refuse) still holds the rename.
    (void)sync(fd);
    ::close(fd);
}

int put_in_place(const std::filesystem::path& aside, const std::filesystem::path& target,
                 Replace replace) {
    if (replace == Replace::Never) {
        // A plain rename would overwrite an existing target.
        if (::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno != EINVAL && errno != ENOSYS)
                return errno;
            // A file system without the flag: a hard link fails on an existing name too.
            if (::link(aside.c_str(), target.c_str()) != 0)
                return errno;
            ::unlink(aside.c_str());
        }
    } else if (::rename(aside.c_str(), target.c_str()) != 0) {
        return errno;
    }
    // The rename is done by now, so a failed folder sync is not reported.
    sync_folder(target.parent_path());
    return 0;
}

int replace(const std::filesystem::path& target, std::string_view bytes) {
    std::filesystem::path aside = part_file_for(target);
    int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return errno;
    size_t done = 0;
    int error = 0;
    while (done < bytes.size() && error == 0) {
        // write may take fewer bytes than asked: if 60 of 100 go out, done is 60 and the next turn
        // sends the other 40. EINTR leaves done as it was and the write is tried again.
        ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno != EINTR)
            error = errno;
        else if (put > 0)
            done += static_cast<size_t>(put);
    }
    if (error == 0 && !sync(fd))
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0)
        error = put_in_place(aside, target);
    if (error != 0)
        ::unlink(aside.c_str());
    return error;
}

} // namespace w16::host_file

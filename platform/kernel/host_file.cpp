#include "kernel/host_file.h"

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
    sync_folder(target.parent_path());
    return 0;
}

} // namespace w16::host_file

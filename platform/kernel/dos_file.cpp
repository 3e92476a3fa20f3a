/*
 * Carries out reads, writes and seeks on one host descriptor and turns host failures into DOS
 * errors. Reads and writes check the access mode and then the fault injection before they touch
 * the descriptor. They share the host's own file position, which seek() moves. A write also raises
 * the change counter that the file holds by reference, so the counter must outlive any writing.
 */
#include "kernel/dos_file.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel/file_fault.h"

namespace w16 {

DosError dos_error_from_host(int host_errno) {
    switch (host_errno) {
    case ENOENT:
        return DosError::FileNotFound;
    case ENOTDIR:
        return DosError::PathNotFound;
    case EACCES:
    case EPERM:
    case ELOOP:
    case EISDIR:
    case EROFS:
    case EEXIST:
    case ENOTEMPTY:
        return DosError::AccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return DosError::DiskFull;
    case EMFILE:
    case ENFILE:
        return DosError::TooManyOpenFiles;
    case EBADF:
        return DosError::InvalidHandle;
    default:
        return DosError::GeneralFailure;
    }
}

std::pair<uint16_t, uint16_t> dos_date_time(int64_t seconds) {
    time_t t = static_cast<time_t>(seconds);
    std::tm tm{};
    // tm_year counts from 1900, so 80 is 1980. Earlier or unconvertible times become midnight on 1
    // January 1980.
    if (!gmtime_r(&t, &tm) || tm.tm_year < 80)
        return {static_cast<uint16_t>((1 << 5) | 1), 0};
    int year = tm.tm_year - 80;
    // The year has seven bits, so later years are held at 2107 and keep their month and day.
    if (year > 127)
        year = 127;
    // For 1995-03-10 13:45:31 UTC the date is 15, 3 and 10 packed as 7786, and the time is 13, 45
    // and 15 packed as 28079; seconds are kept in steps of two.
    auto date = static_cast<uint16_t>((year << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    auto time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    return {date, time};
}

DosFile::DosFile(int fd, FileAccess access, DosPath path, FileFaults& faults, uint64_t& generation)
    : m_fd(fd), m_access(access), m_path(std::move(path)), m_faults(faults),
      m_generation(generation) {}

DosFile::~DosFile() {
    ::close(m_fd);
}

DosResult<size_t> DosFile::read(void* buffer, size_t count) {
    if (!can_read())
        return DosError::AccessDenied;
    if (auto fault = m_faults.check_operation(); !fault)
        return fault.error();
    size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    // The host may deliver less than asked, so the loop runs until the count is met or a read of 0
    // marks the end of the file.
    while (done < count) {
        ssize_t got = ::read(m_fd, out + done, count - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return DosError::ReadFault;
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

DosResult<size_t> DosFile::write(const void* data, size_t count) {
    if (!can_write())
        return DosError::AccessDenied;
    if (auto fault = m_faults.check_operation(); !fault)
        return fault.error();
    // Raised before the outcome is known, because a write that fails may already have changed the
    // file.
    ++m_generation;
    if (count == 0) {
        off_t position = ::lseek(m_fd, 0, SEEK_CUR);
        if (position < 0 || ::ftruncate(m_fd, position) != 0)
            return dos_error_from_host(errno);
        return size_t{0};
    }
    FileFaults::WriteAllowance allowance = m_faults.allow_write(m_path.drive, count);
    size_t done = 0;
    const auto* in = static_cast<const char*>(data);
    // With 100 bytes asked and 60 allowed, 60 go to the file and move the position before the
    // injected error is returned.
    while (done < allowance.allowed) {
        ssize_t put = ::write(m_fd, in + done, allowance.allowed - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return dos_error_from_host(errno);
        }
        done += static_cast<size_t>(put);
    }
    if (allowance.error != DosError::None)
        return allowance.error;
    return done;
}

DosResult<int64_t> DosFile::seek(int64_t offset, SeekOrigin origin) {
    int64_t base = 0;
    if (origin == SeekOrigin::Current) {
        off_t position = ::lseek(m_fd, 0, SEEK_CUR);
        if (position < 0)
            return dos_error_from_host(errno);
        base = position;
    } else if (origin == SeekOrigin::End) {
        auto length = size();
        if (!length)
            return length.error();
        base = static_cast<int64_t>(*length);
    }
    int64_t target = base + offset;
    // Positions must fit a signed 32-bit value. The test precedes the move, so a refused seek
    // leaves the position alone; a target past the end is accepted.
    if (target < 0 || target > 0x7FFFFFFFll)
        return DosError::InvalidFunction;
    if (::lseek(m_fd, static_cast<off_t>(target), SEEK_SET) < 0)
        return dos_error_from_host(errno);
    return target;
}

DosResult<uint64_t> DosFile::size() const {
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return dos_error_from_host(errno);
    return static_cast<uint64_t>(st.st_size);
}

DosResult<std::pair<uint16_t, uint16_t>> DosFile::date_time() const {
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return dos_error_from_host(errno);
    return dos_date_time(st.st_mtim.tv_sec);
}

} // namespace w16

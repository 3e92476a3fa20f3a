// One open file of a drive: a host file descriptor with the access the caller asked for. Reads
// and writes go through the session's fault injection; a write of no bytes cuts the file at the
// position, as DOS did.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/dos_error.h"
#include "kernel/dos_path.h"

namespace w16 {

class FileFaults;

enum class FileAccess : uint8_t { Read = 0, Write = 1, ReadWrite = 2 };
enum class SeekOrigin : uint8_t { Begin = 0, Current = 1, End = 2 };

class DosFile {
public:
    // `generation` is the file system's count of changes, moved on by every write.
    DosFile(int fd, FileAccess access, DosPath path, FileFaults& faults, uint64_t& generation);
    // Only closes the descriptor, so an open file may outlive the file system that opened it.
    ~DosFile();
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;

    const DosPath& path() const { return m_path; }
    bool can_read() const { return m_access != FileAccess::Write; }
    bool can_write() const { return m_access != FileAccess::Read; }

    // Reads up to `count` bytes at the position; fewer only at the end of the file.
    DosResult<size_t> read(void* buffer, size_t count);
    // Writes `count` bytes at the position, or with 0 cuts the file there. A write that fails
    // part way has put the bytes it reports in the error's place on disk and moved past them.
    DosResult<size_t> write(const void* data, size_t count);
    // The new position; a position before the start of the file is refused.
    DosResult<int64_t> seek(int64_t offset, SeekOrigin origin);
    DosResult<uint64_t> size() const;
    // The DOS date and time of the last write, as a directory entry holds them.
    DosResult<std::pair<uint16_t, uint16_t>> date_time() const;

private:
    int m_fd;
    FileAccess m_access;
    DosPath m_path;
    FileFaults& m_faults;
    uint64_t& m_generation;
};

// The DOS error for a host errno.
DosError dos_error_from_host(int host_errno);
// A host time (seconds since 1970) as DOS date and time words, clamped to 1980..2107.
std::pair<uint16_t, uint16_t> dos_date_time(int64_t seconds);

} // namespace w16

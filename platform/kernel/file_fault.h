// Faults injected into the session's file operations, so that tests and scripts can show what a
// program and the platform do when the disk lets them down: the next N operations fail, a write
// stops after K more bytes, a drive is full. Every file operation of the session's drives
// (opening, reading, writing, deleting, making and removing directories, listing, replacing a
// profile) asks here first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "kernel/component_set.h"
#include "kernel/dos_error.h"

namespace w16 {

class Session;

class FileFaults : public Component {
public:
    explicit FileFaults(Session&) {}

    // The next `count` operations fail with `error`.
    void fail_next_operations(unsigned count, DosError error = DosError::GeneralFailure);
    // Writes go on normally for `bytes` more bytes; the write that would pass them puts only
    // what is left and fails with a write fault. The fault is then spent.
    void fail_writes_after(uint64_t bytes);
    // A full drive: every write that would put a byte on it fails with DiskFull, and no
    // directory can be made on it.
    void set_drive_full(char drive, bool full);
    bool drive_full(char drive) const;
    // Replacing a whole file stops where a kill would hurt most, its new bytes written aside and
    // not yet renamed over the old file: the `n`th replacement from now (1: the next) and every
    // one after it fail there, as if the process had died, until clear().
    void fail_replacements_from(unsigned n);
    // Called by each replacement before its rename.
    DosResult<void> check_replacement();
    void clear();

    // Called by each operation: fails it while failures are pending.
    DosResult<void> check_operation();

    struct WriteAllowance {
        size_t allowed; // bytes the write may put
        DosError error; // None, or the error of the cut write
    };
    // How much of a write of `count` bytes on `drive` may happen.
    WriteAllowance allow_write(char drive, size_t count);

private:
    unsigned m_failures = 0;
    DosError m_failure_error = DosError::GeneralFailure;
    std::optional<uint64_t> m_write_budget;
    std::array<bool, 26> m_full{};
    unsigned m_replacements_before_fault = 0; // 0: replacements do not fail
};

} // namespace w16

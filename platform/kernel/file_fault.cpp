/*
 * Holds the pending faults and answers the file operations that ask whether to go on. Failure
 * counts and the write budget are used up as operations ask, while full drives and failing
 * replacements last until they are reset.
 */
#include "kernel/file_fault.h"

#include <algorithm>

#include "kernel/ansi_text.h"
#include "kernel/dos_path.h"

namespace w16 {

namespace {
size_t drive_index(char drive) {
    return static_cast<size_t>(static_cast<unsigned char>(ansi::upper(drive)) - 'A');
}
} // namespace

void FileFaults::fail_next_operations(unsigned count, DosError error) {
    m_failures = count;
    // None would be a failure without an error, so it is replaced by a general one.
    m_failure_error = error == DosError::None ? DosError::GeneralFailure : error;
}

void FileFaults::fail_writes_after(uint64_t bytes) {
    m_write_budget = bytes;
}

void FileFaults::set_drive_full(char drive, bool full) {
    size_t index = drive_index(drive);
    if (index < m_full.size())
        m_full[index] = full;
}

bool FileFaults::drive_full(char drive) const {
    size_t index = drive_index(drive);
    return index < m_full.size() && m_full[index];
}

void FileFaults::fail_replacements_from(unsigned n) {
    m_replacements_before_fault = n;
}

DosResult<void> FileFaults::check_replacement() {
    if (m_replacements_before_fault == 0)
        return {};
    // The count stops at 1 and stays there: from 3, two replacements pass and the third and all
    // later ones fail.
    if (m_replacements_before_fault > 1) {
        --m_replacements_before_fault;
        return {};
    }
    return DosError::GeneralFailure;
}

void FileFaults::clear() {
    m_replacements_before_fault = 0;
    m_failures = 0;
    m_write_budget.reset();
    m_full.fill(false);
}

DosResult<void> FileFaults::check_operation() {
    if (m_failures == 0)
        return {};
    --m_failures;
    return m_failure_error;
}

FileFaults::WriteAllowance FileFaults::allow_write(char drive, size_t count) {
    if (count == 0)
        return {0, DosError::None};
    if (drive_full(drive))
        return {0, DosError::DiskFull};
    if (m_write_budget) {
        // With a budget of 10, a write of 6 leaves 4; a second write of 6 may put 4 bytes and gets
        // WriteFault, and the budget is gone.
        if (count > *m_write_budget) {
            size_t allowed = static_cast<size_t>(*m_write_budget);
            m_write_budget.reset();
            return {allowed, DosError::WriteFault};
        }
        *m_write_budget -= count;
    }
    return {count, DosError::None};
}

} // namespace w16

/*
 * Picks from the record the sizes asked for by one kind of call, oldest first.
 */
#include "kernel/file_call_record.h"

namespace w16 {

std::vector<uint32_t> FileCallRecord::counts(FileCall call) const {
    std::vector<uint32_t> result;
    for (const FileCallEntry& entry : m_entries)
        if (entry.call == call)
            result.push_back(entry.count);
    return result;
}

} // namespace w16

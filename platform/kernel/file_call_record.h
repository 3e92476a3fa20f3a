// A record of the sizes a program asks of _lread and _lwrite, for the automation: whether a
// program moves a large picture in the chunks the 16-bit file calls allow. It records only while
// enabled; the file calls look it up without making it, so a session that never asks for it
// pays one lookup per call.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/component_set.h"

namespace w16 {

class Session;

enum class FileCall { Read, Write };

struct FileCallEntry {
    FileCall call;
    uint16_t file;  // the file handle
    uint32_t count; // the bytes asked for
    bool operator==(const FileCallEntry&) const = default;
};

class FileCallRecord final : public Component {
public:
    explicit FileCallRecord(Session&) {}

    void set_enabled(bool enabled) { m_enabled = enabled; }
    void record(FileCall call, uint16_t file, uint32_t count) {
        if (m_enabled)
            m_entries.push_back({call, file, count});
    }
    const std::vector<FileCallEntry>& entries() const { return m_entries; }
    // The counts of one kind of call, in order.
    std::vector<uint32_t> counts(FileCall call) const;
    void clear() { m_entries.clear(); }

private:
    bool m_enabled = false;
    std::vector<FileCallEntry> m_entries;
};

} // namespace w16

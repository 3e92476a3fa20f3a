#include "kernel/memory_quarantine.h"

#include <cstring>

namespace w16 {

void MemoryQuarantine::retire(BlockMemory memory) {
    if (!memory)
        return;
    std::memset(memory.data(), kPoison, memory.capacity());
    m_bytes += memory.capacity();
    m_blocks.push_back(std::move(memory));
    // The newest range always stays, even when it alone passes the byte bound: it is the one a
    // stale pointer is most likely to reach.
    while (m_blocks.size() > 1 && (m_blocks.size() > m_max_blocks || m_bytes > m_max_bytes)) {
        m_bytes -= m_blocks.front().capacity();
        m_blocks.pop_front();
    }
}

void MemoryQuarantine::flush() {
    m_blocks.clear();
    m_bytes = 0;
}

} // namespace w16

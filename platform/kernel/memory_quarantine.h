// Where strict mode puts the memory of freed and moved blocks. The bytes are overwritten with a
// poison value and the range is kept from the host for a while, so that a pointer a program kept
// past GlobalUnlock, GlobalReAlloc or GlobalFree still points at addressable memory, reads poison
// instead of valid data, and never sees a newer block's contents. The quarantine is bounded in
// blocks and bytes; the oldest ranges go back to the host first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "kernel/block_memory.h"

namespace w16 {

class MemoryQuarantine {
public:
    static constexpr uint8_t kPoison = 0xDD;

    MemoryQuarantine(size_t max_blocks, size_t max_bytes)
        : m_max_blocks(max_blocks), m_max_bytes(max_bytes) {}

    // Poisons the whole range and keeps it.
    void retire(BlockMemory memory);
    // Hands every kept range back to the host.
    void flush();

    size_t count() const { return m_blocks.size(); }
    size_t bytes() const { return m_bytes; }

private:
    size_t m_max_blocks;
    size_t m_max_bytes;
    std::deque<BlockMemory> m_blocks;
    size_t m_bytes = 0;
};

} // namespace w16

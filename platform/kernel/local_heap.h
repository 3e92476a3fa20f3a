// The local heap of one data segment: a program instance's or a library's. Its blocks are named
// by 16-bit handles that mean something within this heap only. The heap lives in a 64 KB segment
// and grows with it as blocks are allocated, so all of its blocks, with the bytes the heap keeps
// for itself and each block's header, never pass 64 KB less what lies before the heap: an
// allocation that would pass it fails. Fixed blocks and locked movable blocks keep their address;
// shrinking always works in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "kernel/block_memory.h"
#include "kernel/result.h"

namespace w16 {

class GlobalHeap;

class LocalHeap {
public:
    static constexpr uint32_t kSegmentSize = 0x10000;
    static constexpr uint32_t kGranule = 4;
    // Each block's arena header, and the heap's own information block and sentinels.
    static constexpr uint32_t kBlockOverhead = 4;
    static constexpr uint32_t kHeapOverhead = 32;

    // `start` is the offset of the heap in its segment, `initial_size` the bytes it starts with.
    // Poisoning of freed and moved blocks follows the global heap's strict mode.
    LocalHeap(GlobalHeap& global, uint32_t start, uint32_t initial_size);
    ~LocalHeap();
    LocalHeap(const LocalHeap&) = delete;
    LocalHeap& operator=(const LocalHeap&) = delete;

    // The calls of the API (flags are LMEM_ values), as GlobalHeap's.
    Result<uint16_t> allocate(uint16_t flags, uint32_t size);
    Result<void> reallocate(uint16_t handle, uint32_t size, uint16_t flags);
    Result<void> free(uint16_t handle);
    uint8_t* lock(uint16_t handle);
    Result<uint32_t> unlock(uint16_t handle);
    uint32_t size(uint16_t handle) const;
    Result<uint16_t> flags(uint16_t handle) const;
    uint16_t handle_of(const void* address) const;
    // The largest block that can be allocated now.
    uint32_t largest_free() const;

    // LockSegment and UnlockSegment count here.
    void lock_segment() { ++m_segment_locks; }
    void unlock_segment() {
        if (m_segment_locks)
            --m_segment_locks;
    }
    uint32_t segment_locks() const { return m_segment_locks; }

    // What tests and the automation read.
    size_t live_count() const { return m_blocks.size(); }
    uint32_t initial_size() const { return m_initial_size; }

private:
    struct Block {
        BlockMemory memory;
        uint32_t size = 0;
        uint32_t requested = 0;
        uint16_t attributes = 0;
        uint32_t lock_count = 0;
    };

    static uint32_t round_up(uint32_t size) { return (size + kGranule - 1) & ~(kGranule - 1); }
    Block* find(uint16_t handle);
    const Block* find(uint16_t handle) const;
    uint16_t next_handle();

    GlobalHeap& m_global;
    uint32_t m_initial_size;
    uint32_t m_capacity;
    uint32_t m_used = 0;
    uint32_t m_segment_locks = 0;
    uint16_t m_cursor = 0x10;
    std::map<uint16_t, Block> m_blocks;
};

} // namespace w16

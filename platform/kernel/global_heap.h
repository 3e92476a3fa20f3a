// The session's global heap: the blocks that GlobalAlloc hands out, each named by a handle of
// kind GlobalMemory in the session's handle table.
//
// A block's size is its request rounded up to the 32-byte granule (GlobalSize answers the rounded
// size) and every byte past the request is zero when the block is made or resized, so old memory
// never shows through. Blocks above 64 KB are one flat range. Fixed blocks keep their address for
// their whole life; a movable block keeps it while it is locked. In strict mode (the default for
// tests; the w16 command turns it off for a user's runs and the desktop) an unlocked movable block
// moves on every GlobalReAlloc, and freed or moved memory is poisoned and held in a bounded
// quarantine, so a pointer kept past GlobalUnlock reads poison rather than valid data, and stays
// addressable.
//
// Blocks belong to the task that allocated them and are freed when it ends, except GMEM_DDESHARE
// blocks, which outlive it; set_owner hands a block on (the clipboard takes the blocks given to
// it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "kernel/block_memory.h"
#include "kernel/component_set.h"
#include "kernel/handle_table.h"
#include "kernel/memory_quarantine.h"
#include "kernel/result.h"

namespace w16 {

class Session;
class Task;

enum class StrictMode { Off, On };
// Whether freeing a block that is still locked is refused (the API) or done anyway (a task's end).
enum class LockedBlocks { Refuse, Free };

class GlobalBlock final : public HandleObject {
public:
    static constexpr HandleKind kKind = HandleKind::GlobalMemory;
    HandleKind kind() const override { return kKind; }

    uint8_t* data() const { return m_memory.data(); }
    uint32_t size() const { return m_size; }
    uint32_t requested() const { return m_requested; }
    // The attributes it was made with: GMEM_MOVEABLE, GMEM_DISCARDABLE, GMEM_DDESHARE, GMEM_NOTIFY.
    uint16_t attributes() const { return m_attributes; }
    bool discarded() const { return !m_memory; }
    uint16_t owner() const { return m_owner; }

private:
    friend class GlobalHeap;

    BlockMemory m_memory;
    uint32_t m_size = 0;
    uint32_t m_requested = 0;
    uint16_t m_attributes = 0;
    uint32_t m_lock_count = 0;
    uint16_t m_owner = 0;
    uint64_t m_serial = 0;
};

struct GlobalBlockInfo {
    uint16_t handle;
    uint32_t size;       // GlobalSize
    uint32_t requested;  // the bytes asked for
    uint16_t attributes; // as GlobalBlock::attributes
    uint32_t lock_count;
    bool discarded;
    uint16_t owner; // the owning task's handle, 0 for none
};

class GlobalHeap final : public Component {
public:
    static constexpr uint32_t kGranule = 32;
    // The largest block the heap gives, as 386 enhanced mode did.
    static constexpr uint32_t kMaxBlockSize = 64u << 20;
    static constexpr uint64_t kDefaultLimit = 256ull << 20;

    explicit GlobalHeap(Session& session);
    ~GlobalHeap() override;

    // flags are GMEM_ values; the new block is owned by the calling task (none on the automation's
    // thread).
    Result<uint16_t> allocate(uint16_t flags, uint32_t size);
    // GlobalReAlloc: a new size (0 with GMEM_MOVEABLE discards an unlocked movable block), or new
    // attributes with GMEM_MODIFY. The handle stays the same.
    Result<void> reallocate(uint16_t handle, uint32_t size, uint16_t flags);
    Result<void> free(uint16_t handle, LockedBlocks locked = LockedBlocks::Refuse);
    // The block's first byte, the lock count of a movable block raised; null for a stale, foreign
    // or discarded handle.
    uint8_t* lock(uint16_t handle);
    // The lock count that remains; an error when the handle is stale or the block not locked.
    Result<uint32_t> unlock(uint16_t handle);
    // GlobalSize: 0 for a stale handle or a discarded block.
    uint32_t size(uint16_t handle) const;
    // GlobalFlags: lock count (low byte, at most 255), GMEM_DISCARDABLE, GMEM_DDESHARE,
    // GMEM_DISCARDED.
    Result<uint16_t> flags(uint16_t handle) const;
    // Discards unlocked discardable blocks, oldest first, until `min_free` bytes are free; answers
    // the largest block that can be allocated now.
    uint32_t compact(uint32_t min_free);
    uint64_t free_bytes() const;
    // The block whose memory holds `address`, or 0.
    uint16_t handle_of(const void* address) const;
    // The bytes from `address` to the end of the block that holds it (as GlobalSize counts them),
    // or nothing when no block holds it: how far a reader handed a bare pointer may go.
    std::optional<uint32_t> bytes_from(const void* address) const;
    GlobalBlock* find(uint16_t handle) const;

    void set_strict_mode(StrictMode mode) { m_strict = mode; }
    StrictMode strict_mode() const { return m_strict; }
    // The mode every heap made from now on starts in: On unless the process says otherwise (the
    // w16 command turns it off for a user's runs, and W16_STRICT_HEAP=1 turns it on again).
    static void set_default_strict_mode(StrictMode mode);
    void set_memory_limit(uint64_t bytes) { m_limit = bytes; }
    // The nth GlobalAlloc or GlobalReAlloc from now (1: the next) fails as if memory were
    // exhausted; 0 cancels a pending fault.
    void fail_nth_allocation(uint32_t n) { m_fault_countdown = n; }
    MemoryQuarantine& quarantine() { return m_quarantine; }
    // Hands a freed or moved range of a heap's block on: poisoned and kept in strict mode, given
    // back to the host otherwise.
    void retire(BlockMemory memory);

    // What tests and the automation read.
    size_t live_count() const { return m_blocks.size(); }
    uint64_t total_bytes() const { return m_total; }
    size_t locked_count() const;
    std::vector<GlobalBlockInfo> blocks() const; // in order of allocation
    // Makes `owner` (null: no task) the block's owner; false for a stale handle.
    bool set_owner(uint16_t handle, const Task* owner);

    // Frees what `task` owned, keeping its GMEM_DDESHARE blocks (which then belong to no task).
    void free_task_blocks(const Task& task);

    // Holds a lock on a block for a scope of the platform's own code.
    class ScopedLock {
    public:
        ScopedLock(GlobalHeap& heap, uint16_t handle)
            : m_heap(heap), m_handle(handle), m_data(heap.lock(handle)) {}
        ~ScopedLock() {
            if (m_data)
                (void)m_heap.unlock(m_handle);
        }
        ScopedLock(const ScopedLock&) = delete;
        ScopedLock& operator=(const ScopedLock&) = delete;
        uint8_t* data() const { return m_data; }
        explicit operator bool() const { return m_data != nullptr; }

    private:
        GlobalHeap& m_heap;
        uint16_t m_handle;
        uint8_t* m_data;
    };

private:
    static uint32_t round_up(uint32_t size) { return (size + kGranule - 1) & ~(kGranule - 1); }
    bool take_fault();
    bool make_room(uint64_t extra, const GlobalBlock* keep);
    void discard(GlobalBlock& block);

    Session& m_session;
    std::set<uint16_t> m_blocks;
    uint64_t m_total = 0;
    uint64_t m_limit = kDefaultLimit;
    uint64_t m_next_serial = 1;
    uint32_t m_fault_countdown = 0;
    StrictMode m_strict;
    MemoryQuarantine m_quarantine{256, 64u << 20};
};

} // namespace w16

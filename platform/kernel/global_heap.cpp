/*
 * Manages global memory blocks that programs name by handle. The session's handle table holds the
 * blocks, m_blocks lists the handles that belong to this heap, and m_total sums their rounded
 * sizes against m_limit; the three must change together. Allocating and growing go through
 * make_room, which may discard other blocks to stay under the limit. In strict mode, memory given
 * up goes to a quarantine, and resizing an unlocked movable block moves it even when it would fit.
 * A hook at task exit releases what the task owned.
 */
#include "kernel/global_heap.h"

#include <atomic>

#include <algorithm>
#include <cstring>

#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "kernel/task.h"
#include "w16/api_kernel.h"

namespace w16 {

namespace {
// Outside any task the owner is 0, the same value that marks a block handed to no task.
uint16_t current_task_handle() {
    Task* task = Task::current();
    return task ? task->handle() : 0;
}

// Other bits of a request are not stored with the block.
constexpr uint16_t kKeptAttributes = GMEM_MOVEABLE | GMEM_DISCARDABLE | GMEM_DDESHARE | GMEM_NOTIFY;
// Read once by each heap as it is constructed, so a change affects only heaps made later.
std::atomic<StrictMode> s_default_strict{StrictMode::On};
} // namespace

GlobalHeap::GlobalHeap(Session& session) : m_session(session), m_strict(s_default_strict.load()) {
    m_session.scheduler().add_exit_hook([this](Task& task) { free_task_blocks(task); });
}

GlobalHeap::~GlobalHeap() = default;

void GlobalHeap::set_default_strict_mode(StrictMode mode) {
    s_default_strict = mode;
}

GlobalBlock* GlobalHeap::find(uint16_t handle) const {
    return m_session.handles().find_as<GlobalBlock>(handle);
}

// Counts down to a single failure: from 3, two calls pass, the third fails, and the counter then
// rests at 0, which means off. Requests refused before they reach this call are not counted.
bool GlobalHeap::take_fault() {
    if (m_fault_countdown == 0)
        return false;
    return --m_fault_countdown == 0;
}

// With strict mode off, the memory is released when the parameter goes out of scope. Quarantined
// memory no longer counts in m_total.
void GlobalHeap::retire(BlockMemory memory) {
    if (m_strict == StrictMode::On)
        m_quarantine.retire(std::move(memory));
}

// Makes `extra` more bytes fit under the limit, discarding unlocked discardable blocks (oldest
// first) as the heap did under pressure; `keep` is the block being resized.
bool GlobalHeap::make_room(uint64_t extra, const GlobalBlock* keep) {
    // Each round discards one block and scans again, so no more is discarded than needed. When no
    // candidate is left the call fails, but blocks already discarded stay so.
    while (m_total + extra > m_limit) {
        GlobalBlock* oldest = nullptr;
        for (uint16_t handle : m_blocks) {
            GlobalBlock* block = find(handle);
            if (block == keep || block->discarded() || block->m_lock_count != 0 ||
                !(block->m_attributes & GMEM_DISCARDABLE))
                continue;
            if (!oldest || block->m_serial < oldest->m_serial)
                oldest = block;
        }
        if (!oldest)
            return false;
        discard(*oldest);
    }
    return true;
}

// The block keeps its handle and attributes and loses only its memory, so reallocate can fill it
// again. Its size must leave m_total before it is set to 0.
void GlobalHeap::discard(GlobalBlock& block) {
    m_total -= block.m_size;
    block.m_size = 0;
    block.m_requested = 0;
    retire(std::move(block.m_memory));
    block.m_memory.reset();
}

Result<uint16_t> GlobalHeap::allocate(uint16_t flags, uint32_t size) {
    uint16_t attributes = flags & kKeptAttributes;
    // Discarding applies to movable blocks, so a discardable request becomes movable too. This
    // must come before the check for a size of 0.
    if (attributes & GMEM_DISCARDABLE)
        attributes |= GMEM_MOVEABLE;
    if (size == 0 && !(attributes & GMEM_MOVEABLE))
        return Error{ErrorCode::InvalidArgument, "a fixed block needs a size"};
    if (size > kMaxBlockSize)
        return Error{ErrorCode::OutOfMemory, "larger than the largest block"};
    if (take_fault())
        return Error{ErrorCode::OutOfMemory, "allocation fault injected"};

    auto block = std::make_unique<GlobalBlock>();
    uint32_t rounded = round_up(size);
    // A movable block of no bytes is made discarded, ready for a GlobalReAlloc to give it memory.
    if (size != 0) {
        if (!make_room(rounded, nullptr))
            return Error{ErrorCode::OutOfMemory, "memory limit reached"};
        block->m_memory = BlockMemory::allocate(rounded);
        if (!block->m_memory)
            return Error{ErrorCode::OutOfMemory, "host memory exhausted"};
    }
    // The rounded size is what counts against the limit and what size() reports; the requested
    // size is kept beside it.
    block->m_size = rounded;
    block->m_requested = size;
    block->m_attributes = attributes;
    block->m_owner = current_task_handle();
    block->m_serial = m_next_serial++;
    // The handle list and the total are touched only after a handle is obtained, so a failure here
    // leaves the accounts unchanged.
    uint16_t handle = m_session.handles().add(std::move(block));
    if (handle == 0)
        return Error{ErrorCode::OutOfMemory, "no handle left"};
    m_blocks.insert(handle);
    m_total += rounded;
    return handle;
}

Result<void> GlobalHeap::reallocate(uint16_t handle, uint32_t size, uint16_t flags) {
    GlobalBlock* block = find(handle);
    if (!block)
        return Error{ErrorCode::InvalidHandle};

    if (flags & GMEM_MODIFY) {
        // Only the attributes change: a fixed block may become movable, a movable one discardable
        // or no longer so.
        if (flags & GMEM_MOVEABLE)
            block->m_attributes |= GMEM_MOVEABLE;
        // The movable bit is tested after the line above may have set it, so one call can make a
        // fixed block both movable and discardable. Leaving GMEM_DISCARDABLE out of the flags
        // clears it.
        if ((flags & GMEM_DISCARDABLE) && (block->m_attributes & GMEM_MOVEABLE))
            block->m_attributes |= GMEM_DISCARDABLE;
        else
            block->m_attributes &= ~GMEM_DISCARDABLE;
        return {};
    }

    bool movable = block->m_attributes & GMEM_MOVEABLE;
    // Size 0 asks for a discard, not a free: the handle stays valid. Discarding twice succeeds and
    // changes nothing.
    if (size == 0) {
        if (!(flags & GMEM_MOVEABLE) || !movable || block->m_lock_count != 0)
            return Error{ErrorCode::InvalidArgument, "only an unlocked movable block is discarded"};
        if (!block->discarded())
            discard(*block);
        return {};
    }
    if (size > kMaxBlockSize)
        return Error{ErrorCode::OutOfMemory, "larger than the largest block"};
    if (take_fault())
        return Error{ErrorCode::OutOfMemory, "allocation fault injected"};

    uint32_t rounded = round_up(size);
    uint32_t old_size = block->m_size;
    // A lock pins the block because the program may hold its address. GMEM_MOVEABLE in the flags
    // lets an unlocked fixed block move for this call, without changing its attributes.
    bool may_move = block->m_lock_count == 0 && (movable || (flags & GMEM_MOVEABLE));
    // The memory may be larger than the current size after a shrink in place, so a later growth
    // can still fit where it is.
    bool fits = !block->discarded() && rounded <= block->m_memory.capacity();
    bool move = !fits || (m_strict == StrictMode::On && movable && may_move);
    if (move && !may_move && !block->discarded())
        return Error{ErrorCode::OutOfMemory, "a locked or fixed block cannot move"};
    // Only the growth is charged, and for a discarded block, whose old size is 0, that is the
    // whole new size. Passing the block itself keeps make_room from discarding the contents about
    // to be copied.
    if (rounded > old_size && !make_room(rounded - old_size, block))
        return Error{ErrorCode::OutOfMemory, "memory limit reached"};

    if (move) {
        BlockMemory memory = BlockMemory::allocate(rounded);
        if (!memory)
            return Error{ErrorCode::OutOfMemory, "host memory exhausted"};
        if (!block->discarded()) {
            // Copying stops at the new request even if the rounded size has room for more, so old
            // bytes do not reach the slack.
            std::memcpy(memory.data(), block->data(), std::min(old_size, size));
            retire(std::move(block->m_memory));
        }
        block->m_memory = std::move(memory);
    } else if (size < old_size) {
        // In place: everything past the new request was either zero already (beyond the old
        // size) or the old contents that the slack must not show.
        std::memset(block->data() + size, 0, old_size - size);
    }
    m_total = m_total - old_size + rounded;
    block->m_size = rounded;
    block->m_requested = size;
    return {};
}

Result<void> GlobalHeap::free(uint16_t handle, LockedBlocks locked) {
    GlobalBlock* block = find(handle);
    if (!block)
        return Error{ErrorCode::InvalidHandle};
    if (block->m_lock_count != 0 && locked == LockedBlocks::Refuse)
        return Error{ErrorCode::AccessDenied, "the block is locked"};
    // The handle entry is erased last, since the block is still used until then.
    m_total -= block->m_size;
    retire(std::move(block->m_memory));
    m_blocks.erase(handle);
    m_session.handles().erase(handle);
    return {};
}

// The address stays good while the lock is held: make_room, and reallocate when it has to move
// memory, both respect the count. A null result means an unknown handle or a discarded block.
uint8_t* GlobalHeap::lock(uint16_t handle) {
    GlobalBlock* block = find(handle);
    if (!block || block->discarded())
        return nullptr;
    // A fixed block never moves, so locking it counts nothing: its lock count stays 0, as the
    // heap always kept it, and a program that never unlocks it can still free it.
    if (block->m_attributes & GMEM_MOVEABLE)
        ++block->m_lock_count;
    return block->data();
}

// Returns the locks that remain, so 0 means the block may move again. A count of 0 is refused
// before the decrement, which would wrap; a block that was fixed when locked is refused this way
// too.
Result<uint32_t> GlobalHeap::unlock(uint16_t handle) {
    GlobalBlock* block = find(handle);
    if (!block)
        return Error{ErrorCode::InvalidHandle};
    if (block->m_lock_count == 0)
        return Error{ErrorCode::InvalidArgument, "the block is not locked"};
    return --block->m_lock_count;
}

uint32_t GlobalHeap::size(uint16_t handle) const {
    GlobalBlock* block = find(handle);
    return block ? block->m_size : 0;
}

Result<uint16_t> GlobalHeap::flags(uint16_t handle) const {
    GlobalBlock* block = find(handle);
    if (!block)
        return Error{ErrorCode::InvalidHandle};
    // The count shares the word with the flag bits, so it is capped at its mask: 300 locks read as
    // 255.
    uint16_t flags = static_cast<uint16_t>(std::min<uint32_t>(block->m_lock_count, GMEM_LOCKCOUNT));
    flags |= block->m_attributes & (GMEM_DISCARDABLE | GMEM_DDESHARE);
    if (block->discarded())
        flags |= GMEM_DISCARDED;
    return flags;
}

// The comparison prevents an unsigned wrap if the total stands above the limit.
uint64_t GlobalHeap::free_bytes() const {
    return m_total >= m_limit ? 0 : m_limit - m_total;
}

// Discards towards the wanted amount and then reports what is free, even if that falls short. The
// cap keeps the answer within what one block could take.
uint32_t GlobalHeap::compact(uint32_t min_free) {
    (void)make_room(min_free, nullptr);
    return static_cast<uint32_t>(std::min<uint64_t>(free_bytes(), kMaxBlockSize));
}

uint16_t GlobalHeap::handle_of(const void* address) const {
    for (uint16_t handle : m_blocks)
        if (find(handle)->m_memory.contains(address))
            return handle;
    return 0;
}

// Measured to the end of the rounded size, not of the request: offset 10 in a block of 64 bytes
// gives 54.
std::optional<uint32_t> GlobalHeap::bytes_from(const void* address) const {
    uint16_t handle = handle_of(address);
    if (!handle)
        return std::nullopt;
    const GlobalBlock* block = find(handle);
    return static_cast<uint32_t>(block->data() + block->size() -
                                 static_cast<const uint8_t*>(address));
}

size_t GlobalHeap::locked_count() const {
    return static_cast<size_t>(std::count_if(m_blocks.begin(), m_blocks.end(), [this](uint16_t h) {
        return find(h)->m_lock_count != 0;
    }));
}

std::vector<GlobalBlockInfo> GlobalHeap::blocks() const {
    std::vector<const GlobalBlock*> live;
    for (uint16_t handle : m_blocks)
        live.push_back(find(handle));
    // Serial numbers rise with each allocation, so the listing is in order of creation whatever
    // the handles are.
    std::sort(live.begin(), live.end(),
              [](const GlobalBlock* a, const GlobalBlock* b) { return a->m_serial < b->m_serial; });
    std::vector<GlobalBlockInfo> out;
    out.reserve(live.size());
    for (const GlobalBlock* block : live)
        out.push_back({block->handle(), block->m_size, block->m_requested, block->m_attributes,
                       block->m_lock_count, block->discarded(), block->m_owner});
    return out;
}

// A null owner detaches the block from task exit.
bool GlobalHeap::set_owner(uint16_t handle, const Task* owner) {
    GlobalBlock* block = find(handle);
    if (!block)
        return false;
    block->m_owner = owner ? owner->handle() : 0;
    return true;
}

void GlobalHeap::free_task_blocks(const Task& task) {
    // The handles are gathered first because free erases from m_blocks, which must not happen
    // while it is being walked.
    std::vector<uint16_t> owned;
    for (uint16_t handle : m_blocks)
        if (find(handle)->m_owner == task.handle())
            owned.push_back(handle);
    for (uint16_t handle : owned) {
        GlobalBlock* block = find(handle);
        // Shared blocks outlive their task and lose only their owner. The others are freed even if
        // still locked, as nobody is left to unlock them.
        if (block->m_attributes & GMEM_DDESHARE)
            block->m_owner = 0;
        else
            (void)free(handle, LockedBlocks::Free);
    }
}

} // namespace w16

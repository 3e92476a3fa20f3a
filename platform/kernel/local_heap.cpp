/*
 * Keeps one segment's local blocks in a map from handle to block, each block with host memory of
 * its own, so the 64 KB limit is kept by counting and not by carving up one arena. The running
 * total m_used holds every block's rounded size plus its header; allocating, resizing, discarding
 * and freeing must each adjust it by exactly what they change, and it never passes m_capacity.
 * Memory given up goes to the global heap's retire, so that heap must outlive this one.
 */
#include "kernel/local_heap.h"

#include <algorithm>
#include <cstring>

#include "kernel/global_heap.h"
#include "w16/api_kernel.h"

namespace w16 {

LocalHeap::LocalHeap(GlobalHeap& global, uint32_t start, uint32_t initial_size)
    : m_global(global), m_initial_size(initial_size) {
    // A start at or past the segment's end gives no room instead of wrapping below zero. With
    // start 0x1000, room is 61440 and the capacity 61408.
    uint32_t room = start < kSegmentSize ? kSegmentSize - start : 0;
    m_capacity = room > kHeapOverhead ? room - kHeapOverhead : 0;
}

LocalHeap::~LocalHeap() {
    for (auto& [handle, block] : m_blocks)
        m_global.retire(std::move(block.memory));
}

LocalHeap::Block* LocalHeap::find(uint16_t handle) {
    auto it = m_blocks.find(handle);
    return it == m_blocks.end() ? nullptr : &it->second;
}

const LocalHeap::Block* LocalHeap::find(uint16_t handle) const {
    auto it = m_blocks.find(handle);
    return it == m_blocks.end() ? nullptr : &it->second;
}

// Handles are even, as the heap's were, and handed out by a rotating cursor so that a freed
// handle comes back only late.
uint16_t LocalHeap::next_handle() {
    // The loop ends because handles outnumber blocks: 0x10 to 0xFFF8 in steps of 4 is 16379
    // values, while at 4 bytes of header each at most 16376 blocks fit. Handle 0 never comes up,
    // which leaves it free to mean "none".
    for (;;) {
        uint16_t handle = m_cursor;
        m_cursor = m_cursor >= 0xFFF8 ? 0x10 : static_cast<uint16_t>(m_cursor + 4);
        if (!m_blocks.contains(handle))
            return handle;
    }
}

Result<uint16_t> LocalHeap::allocate(uint16_t flags, uint32_t size) {
    uint16_t attributes = flags & (LMEM_MOVEABLE | LMEM_DISCARDABLE);
    if (attributes & LMEM_DISCARDABLE)
        attributes |= LMEM_MOVEABLE;
    // A movable block of size 0 is allowed: it gets a handle and pays for its header, but has no
    // memory until it is reallocated.
    if (size == 0 && !(attributes & LMEM_MOVEABLE))
        return Error{ErrorCode::InvalidArgument, "a fixed block needs a size"};
    uint32_t rounded = round_up(size);
    uint32_t cost = (size ? rounded : 0) + kBlockOverhead;
    // The size is tested first because rounding a value near 4 GB wraps to 0 and would pass the
    // capacity test.
    if (size > kSegmentSize || m_used + cost > m_capacity)
        return Error{ErrorCode::OutOfMemory, "the local heap is full"};

    Block block;
    if (size != 0) {
        block.memory = BlockMemory::allocate(rounded);
        if (!block.memory)
            return Error{ErrorCode::OutOfMemory, "host memory exhausted"};
    }
    block.size = rounded;
    block.requested = size;
    block.attributes = attributes;
    uint16_t handle = next_handle();
    m_blocks.emplace(handle, std::move(block));
    m_used += cost;
    return handle;
}

Result<void> LocalHeap::reallocate(uint16_t handle, uint32_t size, uint16_t flags) {
    Block* block = find(handle);
    if (!block)
        return Error{ErrorCode::InvalidHandle};

    // With LMEM_MODIFY the size is ignored and only attributes change. Leaving out
    // LMEM_DISCARDABLE clears it, but a movable block never turns fixed again.
    if (flags & LMEM_MODIFY) {
        if (flags & LMEM_MOVEABLE)
            block->attributes |= LMEM_MOVEABLE;
        if ((flags & LMEM_DISCARDABLE) && (block->attributes & LMEM_MOVEABLE))
            block->attributes |= LMEM_DISCARDABLE;
        else
            block->attributes &= ~LMEM_DISCARDABLE;
        return {};
    }

    bool movable = block->attributes & LMEM_MOVEABLE;
    if (size == 0) {
        if (!(flags & LMEM_MOVEABLE) || !movable || block->lock_count != 0)
            return Error{ErrorCode::InvalidArgument, "only an unlocked movable block is discarded"};
        if (block->memory) {
            // The header stays charged, since the handle lives on and can be given memory again.
            m_used -= block->size;
            block->size = 0;
            block->requested = 0;
            m_global.retire(std::move(block->memory));
            block->memory.reset();
        }
        return {};
    }

    uint32_t rounded = round_up(size);
    uint32_t old_size = block->size;
    if (size > kSegmentSize || m_used - old_size + rounded > m_capacity)
        return Error{ErrorCode::OutOfMemory, "the local heap is full"};

    bool fits = block->memory && rounded <= block->memory.capacity();
    bool may_move = block->lock_count == 0 && (movable || (flags & LMEM_MOVEABLE));
    bool grows = rounded > old_size;
    // Under strict mode a growing movable block moves even where it would fit, unless it is
    // locked.
    bool move = !fits || (grows && movable && may_move && m_global.strict_mode() == StrictMode::On);
    // A discarded block has no address to preserve, so it gets new memory whatever its flags.
    if (move && !may_move && block->memory)
        return Error{ErrorCode::OutOfMemory, "a locked or fixed block cannot move"};

    if (move) {
        BlockMemory memory = BlockMemory::allocate(rounded);
        if (!memory)
            return Error{ErrorCode::OutOfMemory, "host memory exhausted"};
        if (block->memory) {
            std::memcpy(memory.data(), block->memory.data(), std::min(old_size, size));
            m_global.retire(std::move(block->memory));
        }
        block->memory = std::move(memory);
    } else if (size < old_size) {
        // Shrinking from 16 bytes to 5 clears bytes 5 to 15, so growing again in place does not
        // bring back old contents.
        std::memset(block->memory.data() + size, 0, old_size - size);
    }
    m_used = m_used - old_size + rounded;
    block->size = rounded;
    block->requested = size;
    return {};
}

Result<void> LocalHeap::free(uint16_t handle) {
    auto it = m_blocks.find(handle);
    if (it == m_blocks.end())
        return Error{ErrorCode::InvalidHandle};
    if (it->second.lock_count != 0)
        return Error{ErrorCode::AccessDenied, "the block is locked"};
    m_used -= it->second.size + kBlockOverhead;
    m_global.retire(std::move(it->second.memory));
    m_blocks.erase(it);
    return {};
}

uint8_t* LocalHeap::lock(uint16_t handle) {
    Block* block = find(handle);
    if (!block || !block->memory)
        return nullptr;
    // As in the global heap, only movable blocks count their locks.
    if (block->attributes & LMEM_MOVEABLE)
        ++block->lock_count;
    return block->memory.data();
}

// Answers the locks that remain. A fixed block fails here, as lock does not count for it.
Result<uint32_t> LocalHeap::unlock(uint16_t handle) {
    Block* block = find(handle);
    if (!block)
        return Error{ErrorCode::InvalidHandle};
    if (block->lock_count == 0)
        return Error{ErrorCode::InvalidArgument, "the block is not locked"};
    return --block->lock_count;
}

// The rounded size, so a request for 5 bytes answers 8; 0 stands for a discarded block and an
// unknown handle alike.
uint32_t LocalHeap::size(uint16_t handle) const {
    const Block* block = find(handle);
    return block ? block->size : 0;
}

Result<uint16_t> LocalHeap::flags(uint16_t handle) const {
    const Block* block = find(handle);
    if (!block)
        return Error{ErrorCode::InvalidHandle};
    // Capped so that a high count cannot spill into the flag bits above it.
    uint16_t flags = static_cast<uint16_t>(std::min<uint32_t>(block->lock_count, LMEM_LOCKCOUNT));
    flags |= block->attributes & LMEM_DISCARDABLE;
    if (!block->memory)
        flags |= LMEM_DISCARDED;
    return flags;
}

uint16_t LocalHeap::handle_of(const void* address) const {
    for (const auto& [handle, block] : m_blocks)
        if (block.memory.contains(address))
            return handle;
    return 0;
}

uint32_t LocalHeap::largest_free() const {
    uint32_t left = m_capacity - m_used;
    // Rounded down so that the answer still fits with its header: 30 bytes left give 24, which
    // costs 28, while 25 would round up to 28 and cost 32.
    return left > kBlockOverhead ? (left - kBlockOverhead) & ~(kGranule - 1) : 0;
}

} // namespace w16

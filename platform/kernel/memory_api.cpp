// The API's global and local memory entries.
#include <algorithm>
#include <cstring>

#include "kernel/global_heap.h"
#include "kernel/local_heaps.h"
#include "kernel/session.h"
#include "w16/api_kernel.h"

using w16::GlobalHeap;
using w16::LocalHeap;
using w16::LocalHeaps;
using w16::Session;

namespace {

// Makes the heap on first use, so an allocation or a free space query works in a session that has
// none yet.
GlobalHeap* global_heap() {
    Session* session = Session::current();
    return session ? &session->component<GlobalHeap>() : nullptr;
}

// Calls that only act on existing blocks do not make the heap (a task's end may run them).
GlobalHeap* existing_global_heap() {
    Session* session = Session::current();
    return session ? session->find_component<GlobalHeap>() : nullptr;
}

LocalHeaps* local_heaps() {
    Session* session = Session::current();
    return session ? &session->component<LocalHeaps>() : nullptr;
}

// Does not create the component: without a LocalInit there is no local heap to find, and callers
// turn the null into their own failure value.
LocalHeap* current_local_heap() {
    Session* session = Session::current();
    LocalHeaps* heaps = session ? session->find_component<LocalHeaps>() : nullptr;
    return heaps ? heaps->current() : nullptr;
}

// Both 0 and 0xFFFF stand for the current data segment; other values pass through. The result is
// still 0 when no segment is current.
uint16_t resolve_segment(UINT segment) {
    return segment == 0xFFFF || segment == 0 ? w16::current_data_segment() : segment;
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    GlobalHeap* heap = global_heap();
    if (!heap)
        return 0;
    auto handle = heap->allocate(flags, bytes);
    return handle ? handle.value() : 0;
}

// Success hands back the same handle, even if the bytes moved, so pointers from an earlier
// GlobalLock must be fetched again. A 0 means the reallocation failed.
HGLOBAL GlobalReAlloc(HGLOBAL block, DWORD bytes, UINT flags) {
    GlobalHeap* heap = existing_global_heap();
    if (!heap || !heap->reallocate(block, bytes, flags))
        return 0;
    return block;
}

// The result is inverted from most calls here: 0 is success and the handle itself comes back when
// it could not be freed. Freeing 0 counts as success.
HGLOBAL GlobalFree(HGLOBAL block) {
    if (block == 0)
        return 0;
    GlobalHeap* heap = existing_global_heap();
    if (!heap || !heap->free(block))
        return block;
    return 0;
}

void* GlobalLock(HGLOBAL block) {
    GlobalHeap* heap = existing_global_heap();
    return heap ? heap->lock(block) : nullptr;
}

BOOL GlobalUnlock(HGLOBAL block) {
    GlobalHeap* heap = existing_global_heap();
    if (!heap)
        return FALSE;
    auto left = heap->unlock(block);
    // TRUE means that locks remain. FALSE covers both the last lock being released and a failed
    // unlock, so a caller cannot tell these apart.
    return left.ok() && left.value() != 0;
}

DWORD GlobalSize(HGLOBAL block) {
    GlobalHeap* heap = existing_global_heap();
    return heap ? heap->size(block) : 0;
}

UINT GlobalFlags(HGLOBAL block) {
    GlobalHeap* heap = existing_global_heap();
    if (!heap)
        return 0;
    auto flags = heap->flags(block);
    return flags ? flags.value() : 0;
}

DWORD GlobalHandle(UINT selector) {
    GlobalHeap* heap = existing_global_heap();
    if (!heap || !heap->find(selector))
        return 0;
    // The handle and the selector are the same number, so it fills both words: 0x1234 gives
    // 0x12341234.
    return static_cast<DWORD>(MAKELONG(selector, selector));
}

DWORD GlobalCompact(DWORD min_free) {
    GlobalHeap* heap = global_heap();
    return heap ? heap->compact(min_free) : 0;
}

DWORD GetFreeSpace(UINT) {
    GlobalHeap* heap = global_heap();
    if (!heap)
        return 0;
    uint64_t bytes = heap->free_bytes();
    // The heap counts in 64 bits. Without the cap, 0x140000000 free bytes would be cut to
    // 0x40000000, so larger amounts report 0xFFFFFFFF.
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(bytes);
}

void hmemcpy(void* destination, const void* source, LONG bytes) {
    // The count is signed; a negative one converted to size_t would become a huge length, so it is
    // dropped together with zero.
    if (!destination || !source || bytes <= 0)
        return;
    // memmove keeps the result right when the two ranges overlap.
    std::memmove(destination, source, static_cast<size_t>(bytes));
}

// Returns the resolved segment, not the argument, so a caller that passed 0xFFFF learns which
// segment was locked. It is 0 when that segment has no local heap.
HGLOBAL LockSegment(UINT segment) {
    LocalHeaps* heaps = local_heaps();
    uint16_t resolved = resolve_segment(segment);
    LocalHeap* heap = heaps ? heaps->find(resolved) : nullptr;
    if (!heap)
        return 0;
    heap->lock_segment();
    return resolved;
}

void UnlockSegment(UINT segment) {
    LocalHeaps* heaps = local_heaps();
    // The segment is resolved again here, so 0 or 0xFFFF unlocks the segment that is current now.
    // If that changed since LockSegment, pass the value LockSegment returned.
    if (LocalHeap* heap = heaps ? heaps->find(resolve_segment(segment)) : nullptr)
        heap->unlock_segment();
}

BOOL LocalInit(UINT segment, UINT start, UINT end) {
    LocalHeaps* heaps = local_heaps();
    if (!heaps)
        return FALSE;
    // An existing heap, a missing segment and a lack of room all come back as FALSE.
    return heaps->create(resolve_segment(segment), start, end) ? TRUE : FALSE;
}

// The local calls from here on act on the heap of the current data segment. A handle therefore has
// to be used while the segment it was allocated in is current.
HLOCAL LocalAlloc(UINT flags, UINT bytes) {
    LocalHeap* heap = current_local_heap();
    if (!heap)
        return 0;
    auto handle = heap->allocate(flags, bytes);
    return handle ? handle.value() : 0;
}

HLOCAL LocalReAlloc(HLOCAL block, UINT bytes, UINT flags) {
    LocalHeap* heap = current_local_heap();
    if (!heap || !heap->reallocate(block, bytes, flags))
        return 0;
    return block;
}

// Follows GlobalFree's convention: 0 for success or a null handle, the handle itself on failure,
// including when the current segment has no heap.
HLOCAL LocalFree(HLOCAL block) {
    if (block == 0)
        return 0;
    LocalHeap* heap = current_local_heap();
    if (!heap || !heap->free(block))
        return block;
    return 0;
}

void* LocalLock(HLOCAL block) {
    LocalHeap* heap = current_local_heap();
    return heap ? heap->lock(block) : nullptr;
}

BOOL LocalUnlock(HLOCAL block) {
    LocalHeap* heap = current_local_heap();
    if (!heap)
        return FALSE;
    auto left = heap->unlock(block);
    // As in GlobalUnlock, a nonzero answer means the block is still locked.
    return left.ok() && left.value() != 0;
}

UINT LocalSize(HLOCAL block) {
    LocalHeap* heap = current_local_heap();
    return heap ? static_cast<UINT>(heap->size(block)) : 0;
}

UINT LocalFlags(HLOCAL block) {
    LocalHeap* heap = current_local_heap();
    if (!heap)
        return 0;
    auto flags = heap->flags(block);
    return flags ? flags.value() : 0;
}

HLOCAL LocalHandle(void* address) {
    LocalHeap* heap = current_local_heap();
    return heap ? heap->handle_of(address) : 0;
}

UINT LocalCompact(UINT) {
    LocalHeap* heap = current_local_heap();
    // Reports the largest free range without moving anything, and ignores the size asked for. A
    // range of 65536 bytes is reported as 65535, the most that 16 bits hold.
    return heap ? static_cast<UINT>(std::min<uint32_t>(heap->largest_free(), 0xFFFF)) : 0;
}

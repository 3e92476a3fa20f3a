/*
 * Checks the Local memory calls against heaps that belong to data segments of one session. The
 * tests set up a heap with LocalInit and make its segment current through DataSegmentScope or a
 * task's own data segment; LocalAlloc, LocalLock, LocalReAlloc and LocalFree then act on that heap
 * without naming it. Handles therefore have meaning only while their segment is current. The
 * session's LocalHeaps component gives a second view of the same heaps, by segment number, which
 * the tests use to count live blocks and to see whether a heap still exists.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kernel/global_heap.h"
#include "kernel/local_heaps.h"
#include "kernel/memory_quarantine.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "kernel/task.h"
#include "w16/api_kernel.h"

namespace w16 {
namespace {

constexpr uint16_t kProgram = 0x1234;
constexpr uint16_t kLibrary = 0x2468;

class LocalHeapTest : public ::testing::Test {
protected:
    // Must stay the first member: the scope and the heaps reference are both initialised from it,
    // and being destroyed in reverse order they go before it does.
    Session session{"/nonexistent"};
    SessionScope scope{session};
    LocalHeaps& heaps = session.component<LocalHeaps>();
};

TEST_F(LocalHeapTest, TheCallsActOnTheCurrentDataSegmentsHeap) {
    EXPECT_EQ(LocalAlloc(LHND, 10), 0) << "no current data segment, no heap";
    EXPECT_TRUE(LocalInit(kProgram, 0, 0));
    EXPECT_TRUE(LocalInit(kLibrary, 0, 8192));
    EXPECT_FALSE(LocalInit(kLibrary, 0, 8192)) << "a segment has one heap";
    // A segment without a heap is used so that only the size can cause the refusal: 0x10000 -
    // 0xFFF0 leaves 16 bytes.
    EXPECT_FALSE(LocalInit(kProgram + 2, 0xFFF0, 0)) << "no room left in the segment";
    EXPECT_EQ(heaps.find(kLibrary)->initial_size(), 8192u);

    DataSegmentScope program(kProgram);
    HLOCAL text = LocalAlloc(LMEM_MOVEABLE, 100);
    ASSERT_NE(text, 0);
    {
        // Nested scopes: the library's segment is current up to the closing brace, then the
        // program's is current again.
        DataSegmentScope library(kLibrary);
        EXPECT_EQ(LocalLock(text), nullptr) << "a handle means nothing in another heap";
        EXPECT_EQ(LocalSize(text), 0u);
        HLOCAL own = LocalAlloc(LPTR, 8);
        EXPECT_NE(own, 0);
        EXPECT_EQ(heaps.live_blocks(kLibrary), 1u);
    }
    EXPECT_EQ(current_data_segment(), kProgram);
    // The platform allocates in a named heap whatever segment is current.
    auto named = heaps.find(kLibrary)->allocate(LMEM_MOVEABLE, 30);
    ASSERT_TRUE(named.ok());
    EXPECT_EQ(heaps.live_blocks(kLibrary), 2u);
    EXPECT_EQ(heaps.live_blocks(kProgram), 1u);

    EXPECT_TRUE(destroy_local_heap(kLibrary));
    EXPECT_FALSE(destroy_local_heap(kLibrary));
    EXPECT_EQ(heaps.live_blocks(kLibrary), 0u);
    EXPECT_EQ(LocalSize(text), 100u) << "the other heap is untouched";
}

// Everything in the heap, headers included, stays within its 64 KB segment less what lies
// before the heap.
TEST_F(LocalHeapTest, AnAllocationThatWouldPass64KBIsRefused) {
    for (uint32_t start : {0u, 0x4000u}) {
        SCOPED_TRACE(start);
        // Gives each pass a segment of its own, 0x3000 and then 0x3040, because a second LocalInit
        // on the same segment would fail.
        uint16_t segment = static_cast<uint16_t>(0x3000 + start / 0x100);
        ASSERT_TRUE(LocalInit(segment, start, 0));
        DataSegmentScope current(segment);
        uint32_t largest =
            LocalHeap::kSegmentSize - start - LocalHeap::kHeapOverhead - LocalHeap::kBlockOverhead;
        // The cap is for the 16-bit range of sizes.
        EXPECT_EQ(LocalCompact(0), std::min<uint32_t>(largest, 0xFFFF));
        EXPECT_EQ(LocalAlloc(LMEM_MOVEABLE, 0xFFFF), 0);
        EXPECT_EQ(LocalAlloc(LMEM_MOVEABLE, largest + 1), 0);
        HLOCAL all = LocalAlloc(LMEM_MOVEABLE, largest);
        ASSERT_NE(all, 0);
        EXPECT_EQ(LocalAlloc(LMEM_FIXED, 1), 0) << "the heap is full";
        EXPECT_EQ(LocalCompact(0), 0u);
        ASSERT_EQ(LocalReAlloc(all, largest - 100, LMEM_MOVEABLE), all);
        // The 100 bytes given back must hold these 64 and the block's overhead. This block stays
        // allocated, which is why growing back to the full size fails next.
        EXPECT_NE(LocalAlloc(LMEM_FIXED, 64), 0) << "shrinking gave the room back";
        EXPECT_EQ(LocalReAlloc(all, largest, LMEM_MOVEABLE), 0) << "growing past it is refused";
        EXPECT_EQ(LocalSize(all), largest - 100);
    }
}

TEST_F(LocalHeapTest, ResizingShrinksInPlaceAndMovesOnlyAnUnlockedMovableBlock) {
    ASSERT_TRUE(LocalInit(kProgram, 0, 0));
    DataSegmentScope current(kProgram);
    HLOCAL text = LocalAlloc(LMEM_MOVEABLE, 1000);
    auto* p = static_cast<char*>(LocalLock(text));
    std::memset(p, 'x', 1000);
    LocalUnlock(text);

    ASSERT_EQ(LocalReAlloc(text, 11, LMEM_MOVEABLE), text);
    // The 11 bytes asked for are rounded up to 12, so the byte at index 11 is slack; it held 'x'
    // before the shrink and must have been cleared.
    EXPECT_EQ(LocalSize(text), 12u);
    EXPECT_EQ(LocalLock(text), p) << "shrinking works in place";
    EXPECT_EQ(std::string(p, 11), std::string(11, 'x'));
    EXPECT_EQ(p[11], 0) << "the slack is zero";
    EXPECT_EQ(LocalReAlloc(text, 5000, LMEM_MOVEABLE), 0) << "locked, it cannot move";
    EXPECT_EQ(LocalFree(text), text) << "nor be freed";
    // The low bits hold the lock count: the first lock was released above, so only the one taken
    // after the shrink remains.
    EXPECT_EQ(LocalFlags(text), 1u);
    EXPECT_FALSE(LocalUnlock(text));

    ASSERT_EQ(LocalReAlloc(text, 5000, LMEM_MOVEABLE), text);
    auto* moved = static_cast<char*>(LocalLock(text));
    EXPECT_NE(moved, p);
    EXPECT_EQ(std::string(moved, 11), std::string(11, 'x'));
    EXPECT_EQ(moved[11], 0);
    // Reads through the old address after the move, which works only because the vacated bytes
    // stay readable, filled with the poison value.
    EXPECT_EQ(static_cast<uint8_t>(p[0]), MemoryQuarantine::kPoison);
    // An address inside the block is enough to find its handle, not just its start.
    EXPECT_EQ(LocalHandle(moved + 4000), text);
    LocalUnlock(text);

    HLOCAL fixed = LocalAlloc(LPTR, 10);
    EXPECT_EQ(LocalReAlloc(fixed, 500, 0), 0) << "a fixed block keeps its address";
    EXPECT_EQ(LocalReAlloc(fixed, 500, LMEM_MOVEABLE), fixed) << "unless the caller allows";
    EXPECT_EQ(LocalFree(text), 0);
    EXPECT_EQ(LocalFree(text), text) << "a stale handle is refused";
    EXPECT_EQ(LocalLock(text), nullptr);
    EXPECT_EQ(heaps.find(kProgram)->live_count(), 1u);
}

TEST_F(LocalHeapTest, DiscardedAndModifiedBlocks) {
    ASSERT_TRUE(LocalInit(kProgram, 0, 0));
    DataSegmentScope current(kProgram);
    EXPECT_EQ(LocalAlloc(LMEM_FIXED, 0), 0);
    HLOCAL block = LocalAlloc(LMEM_MOVEABLE, 0);
    EXPECT_EQ(LocalFlags(block), LMEM_DISCARDED);
    EXPECT_EQ(LocalLock(block), nullptr);
    ASSERT_EQ(LocalReAlloc(block, 20, LMEM_MOVEABLE), block);
    // With LMEM_MODIFY the size of 0 is ignored and only the flags change; the next check shows
    // that the block was not discarded.
    EXPECT_EQ(LocalReAlloc(block, 0, LMEM_MODIFY | LMEM_DISCARDABLE), block);
    EXPECT_EQ(LocalFlags(block), LMEM_DISCARDABLE);
    EXPECT_EQ(LocalDiscard(block), block);
    EXPECT_EQ(LocalFlags(block), LMEM_DISCARDABLE | LMEM_DISCARDED);
    EXPECT_EQ(LocalSize(block), 0u);
}

// A task's instance heap goes when the task ends; a library's heap stays.
TEST_F(LocalHeapTest, ATasksInstanceHeapGoesWithTheTask) {
    ASSERT_TRUE(LocalInit(kLibrary, 0, 8192));
    Scheduler& scheduler = session.scheduler();
    scheduler.create_task("program", [&] {
        // Has to come before LocalInit, whose segment argument of 0 is resolved through the
        // current data segment.
        set_task_data_segment(*Task::current(), kProgram);
        EXPECT_TRUE(LocalInit(0, 0, 0)) << "0 names the current data segment";
        EXPECT_NE(LocalAlloc(LHND, 100), 0);
        DataSegmentScope library(kLibrary);
        EXPECT_NE(LocalAlloc(LHND, 100), 0);
        // -1 stands for the current data segment, here the library's because of the scope above,
        // so the lock is counted on that heap.
        EXPECT_EQ(LockSegment((UINT)-1), kLibrary);
        EXPECT_EQ(heaps.find(kLibrary)->segment_locks(), 1u);
        UnlockSegment((UINT)-1);
        EXPECT_EQ(heaps.find(kLibrary)->segment_locks(), 0u);
        return 0;
    });
    scheduler.run_until_idle();
    EXPECT_EQ(heaps.find(kProgram), nullptr);
    ASSERT_NE(heaps.find(kLibrary), nullptr);
    // The one block left is the one the task allocated while the library's segment was current; it
    // outlives the task that made it.
    EXPECT_EQ(heaps.live_blocks(kLibrary), 1u);
}

} // namespace
} // namespace w16

/*
 * Exercises the Win16 global heap through the calls a program makes and compares the answers with
 * the heap's own counters. Each test has a new session, current on its thread, whose heap starts
 * in strict mode: memory that is freed or moved away from is filled with poison and held in a
 * quarantine for a while. Sizes are rounded up to 32 bytes, which is where numbers such as 3008
 * and 224 come from. Some tests run tasks under the scheduler to see what becomes of a task's
 * blocks when it ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kernel/global_heap.h"
#include "kernel/local_heaps.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "kernel/system_message.h"
#include "kernel/task.h"
#include "w16/api_kernel.h"

namespace w16 {
namespace {

// An object of another kind in the same handle table, so that a handle can be live and still not
// be a heap block.
struct FakePen final : HandleObject {
    static constexpr HandleKind kKind = HandleKind::Pen;
    HandleKind kind() const override { return kKind; }
};

// Covers from up to but not including to, so an empty range, such as the slack of a size that is
// already a multiple of 32, counts as true.
bool all_bytes(const void* data, size_t from, size_t to, uint8_t value) {
    auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = from; i < to; ++i)
        if (bytes[i] != value)
            return false;
    return true;
}

class GlobalHeapTest : public ::testing::Test {
protected:
    Session session{"/nonexistent"};
    // The API calls find their session through this scope, so it must come after session and go
    // before it; members are built in this order and destroyed in reverse.
    SessionScope scope{session};
    GlobalHeap& heap = session.component<GlobalHeap>();
};

// The size is the request rounded up to the granule, the slack reads zero even where an earlier
// block's bytes were, and resizing either way keeps the contents and zeroes the new slack, on
// every path: moved (strict), in place (not strict), and fixed.
TEST_F(GlobalHeapTest, SizesRoundToTheGranuleWithZeroSlackThroughEveryResize) {
    struct Case {
        StrictMode mode;
        UINT flags;
    };
    for (Case c : {Case{StrictMode::On, GMEM_MOVEABLE}, Case{StrictMode::Off, GMEM_MOVEABLE},
                   Case{StrictMode::On, GMEM_FIXED}}) {
        heap.set_strict_mode(c.mode);
        // Values around the edges of the 32-byte granule and of 64 KB, and up past 8 MB; 31 and 32
        // both give 32, 33 gives 64.
        for (DWORD request :
             {1u, 31u, 32u, 33u, 100u, 65535u, 65536u, 70001u, (1u << 20) + 5, (8u << 20) + 5}) {
            SCOPED_TRACE(testing::Message() << "request " << request << " flags " << c.flags
                                            << " strict " << (c.mode == StrictMode::On));
            // Leave old bytes behind for the new block to find, if the heap reused them.
            HGLOBAL used = GlobalAlloc(c.flags, request);
            std::memset(GlobalLock(used), 0xAB, GlobalSize(used));
            GlobalUnlock(used);
            ASSERT_EQ(GlobalFree(used), 0);

            HGLOBAL block = GlobalAlloc(c.flags, request);
            ASSERT_NE(block, 0);
            DWORD size = GlobalSize(block);
            EXPECT_GE(size, request);
            EXPECT_LT(size, request + GlobalHeap::kGranule);
            EXPECT_EQ(size % GlobalHeap::kGranule, 0u);
            auto* p = static_cast<uint8_t*>(GlobalLock(block));
            // Neither set of flags asks for cleared memory, yet the whole block must read zero,
            // not the 0xAB written into its predecessor.
            EXPECT_TRUE(all_bytes(p, 0, size, 0));
            std::memset(p, 0x5A, size);
            GlobalUnlock(block);

            // A request of 100 gives 51 in a block of 64, so bytes 51 to 63, just filled with
            // 0x5A, must have been cleared by the resize. The + 1 keeps a request of 1 from
            // shrinking to nothing.
            DWORD shrunk = request / 2 + 1;
            ASSERT_EQ(GlobalReAlloc(block, shrunk, 0), block);
            p = static_cast<uint8_t*>(GlobalLock(block));
            EXPECT_TRUE(all_bytes(p, 0, shrunk, 0x5A));
            EXPECT_TRUE(all_bytes(p, shrunk, GlobalSize(block), 0));
            GlobalUnlock(block);

            DWORD grown = request * 2;
            // GMEM_MOVEABLE lets the fixed block move if it has to. The tail checked below starts
            // at shrunk: for 100 that is bytes 51 to 223 of 224, some of which held 0x5A before
            // the shrink.
            ASSERT_EQ(GlobalReAlloc(block, grown, GMEM_MOVEABLE), block);
            p = static_cast<uint8_t*>(GlobalLock(block));
            EXPECT_EQ(GlobalSize(block) % GlobalHeap::kGranule, 0u);
            EXPECT_TRUE(all_bytes(p, 0, shrunk, 0x5A));
            EXPECT_TRUE(all_bytes(p, shrunk, GlobalSize(block), 0));
            GlobalUnlock(block);
            EXPECT_EQ(GlobalFree(block), 0);
        }
    }
    EXPECT_EQ(heap.live_count(), 0u);
    EXPECT_EQ(heap.total_bytes(), 0u);
}

TEST_F(GlobalHeapTest, LockCountsRiseAndFall) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE | GMEM_DDESHARE, 10);
    // GMEM_MOVEABLE is not among the flags reported; the bits under GMEM_LOCKCOUNT are still 0
    // here.
    EXPECT_EQ(GlobalFlags(block), GMEM_DISCARDABLE | GMEM_DDESHARE);
    void* first = GlobalLock(block);
    for (UINT count = 2; count <= 3; ++count) {
        EXPECT_EQ(GlobalLock(block), first);
        EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, count);
    }
    // Counts blocks, not locks: one block locked three times is 1.
    EXPECT_EQ(heap.locked_count(), 1u);
    EXPECT_TRUE(GlobalUnlock(block));
    EXPECT_TRUE(GlobalUnlock(block));
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 1u);
    EXPECT_EQ(GlobalFree(block), block) << "a locked block is not freed";
    EXPECT_FALSE(GlobalUnlock(block)) << "the last unlock answers FALSE";
    EXPECT_FALSE(GlobalUnlock(block)) << "so does unlocking an unlocked block";
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u);
    EXPECT_EQ(heap.locked_count(), 0u);
    EXPECT_EQ(GlobalFree(block), 0);

    HGLOBAL fixed = GlobalAlloc(GPTR, 10);
    EXPECT_NE(GlobalLock(fixed), nullptr);
    EXPECT_EQ(GlobalFlags(fixed), 0u) << "a fixed block counts no locks";
    EXPECT_EQ(GlobalFree(fixed), 0) << "so a lock never undone does not keep it";
}

// A pointer kept past GlobalUnlock sees poison once the block moves or is freed, while the
// handle's new pointer holds the data.
TEST_F(GlobalHeapTest, StrictModePoisonsWhatAKeptPointerSees) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 64);
    auto* kept = static_cast<uint8_t*>(GlobalLock(block));
    std::memset(kept, 0x42, 64);
    GlobalUnlock(block);
    ASSERT_EQ(GlobalReAlloc(block, 64, 0), block) << "same size: an unlocked block still moves";
    auto* moved = static_cast<uint8_t*>(GlobalLock(block));
    EXPECT_NE(moved, kept);
    EXPECT_TRUE(all_bytes(moved, 0, 64, 0x42));
    // Reading through the old pointer is possible only because the quarantine still holds that
    // memory; outside strict mode it could already serve another block.
    EXPECT_TRUE(all_bytes(kept, 0, 64, MemoryQuarantine::kPoison));

    // Locked, the block stays where it is: shrinking works in place, growing past its memory
    // is refused, the contents untouched.
    ASSERT_EQ(GlobalReAlloc(block, 32, 0), block);
    EXPECT_EQ(GlobalLock(block), moved);
    EXPECT_EQ(GlobalReAlloc(block, 4096, GMEM_MOVEABLE), 0);
    EXPECT_EQ(GlobalSize(block), 32u);
    EXPECT_TRUE(all_bytes(moved, 0, 32, 0x42));
    GlobalUnlock(block);
    GlobalUnlock(block);

    auto* last = static_cast<uint8_t*>(GlobalLock(block));
    GlobalUnlock(block);
    ASSERT_EQ(GlobalFree(block), 0);
    EXPECT_TRUE(all_bytes(last, 0, 32, MemoryQuarantine::kPoison));

    heap.set_strict_mode(StrictMode::Off);
    HGLOBAL relaxed = GlobalAlloc(GMEM_MOVEABLE, 256);
    void* before = GlobalLock(relaxed);
    GlobalUnlock(relaxed);
    ASSERT_EQ(GlobalReAlloc(relaxed, 100, 0), relaxed);
    EXPECT_EQ(GlobalLock(relaxed), before) << "outside strict mode a shrink stays in place";
    GlobalUnlock(relaxed);
    GlobalFree(relaxed);
}

// The quarantine holds on to freed memory only so far: by count, and by bytes, the oldest
// ranges going back first. Outside strict mode nothing is kept.
TEST_F(GlobalHeapTest, TheQuarantineIsBounded) {
    for (int i = 0; i < 300; ++i)
        GlobalFree(GlobalAlloc(GHND, 100));
    // The oldest 44 of the 300 blocks have been pushed out by count.
    EXPECT_EQ(heap.quarantine().count(), 256u);
    GlobalFree(GlobalAlloc(GHND, 40u << 20));
    GlobalFree(GlobalAlloc(GHND, 40u << 20));
    // The second 40 MB block pushes out what is older, the first 40 MB included: together they
    // would make 80 MB, more than the byte limit allows, long before the count of 256 matters.
    EXPECT_EQ(heap.quarantine().count(), 1u);
    EXPECT_EQ(heap.quarantine().bytes(), 40u << 20);

    heap.quarantine().flush();
    heap.set_strict_mode(StrictMode::Off);
    HGLOBAL block = GlobalAlloc(GHND, 100);
    GlobalReAlloc(block, 5000, 0);
    GlobalFree(block);
    EXPECT_EQ(heap.quarantine().count(), 0u);

    // A user's run (the w16 command) makes its sessions' heaps outside strict mode.
    GlobalHeap::set_default_strict_mode(StrictMode::Off);
    Session users("/nonexistent");
    // Fetched before the default is put back, so this heap is made under Off whether a session
    // builds it at once or on first use. The default outlives the test, and later fixtures count
    // on finding On.
    GlobalHeap& users_heap = users.component<GlobalHeap>();
    GlobalHeap::set_default_strict_mode(StrictMode::On);
    EXPECT_EQ(users_heap.strict_mode(), StrictMode::Off);
    EXPECT_EQ(Session("/nonexistent").component<GlobalHeap>().strict_mode(), StrictMode::On);
}

TEST_F(GlobalHeapTest, FixedBlocksKeepTheirAddress) {
    HGLOBAL block = GlobalAlloc(GPTR, 100);
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    GlobalUnlock(block);
    // Written after the unlock: a fixed block's pointer holds until the block is moved, and the
    // byte is looked for again at the end.
    p[0] = 7;
    ASSERT_EQ(GlobalReAlloc(block, 20, 0), block);
    // Shrinking to 20 did not give up the original 128 bytes, so 120 fits without a move.
    ASSERT_EQ(GlobalReAlloc(block, 120, 0), block) << "within its memory it grows in place";
    EXPECT_EQ(GlobalLock(block), p);
    GlobalUnlock(block);
    EXPECT_EQ(GlobalReAlloc(block, 5000, 0), 0) << "it cannot move unless the caller allows it";
    EXPECT_EQ(GlobalSize(block), 128u);
    ASSERT_EQ(GlobalReAlloc(block, 5000, GMEM_MOVEABLE), block);
    auto* moved = static_cast<uint8_t*>(GlobalLock(block));
    EXPECT_EQ(moved[0], 7);
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST_F(GlobalHeapTest, TheMemoryLimitFailsAllocationsAndDiscardsWhatMayBeDiscarded) {
    heap.set_memory_limit(4096);
    // 3000 is rounded to 3008, which leaves 1088 of the 4096 bytes: too few for 2000.
    HGLOBAL big = GlobalAlloc(GHND, 3000);
    ASSERT_NE(big, 0);
    EXPECT_EQ(GlobalAlloc(GHND, 2000), 0);
    EXPECT_EQ(GlobalReAlloc(big, 5000, GMEM_MOVEABLE), 0);
    EXPECT_EQ(GlobalSize(big), 3008u) << "a failed resize keeps the block";
    // Rounding this up in 32 bits would wrap to 0 and look like a tiny request, so it has to be
    // refused before that.
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 0xFFFFFFFFu), 0);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, GlobalHeap::kMaxBlockSize + 1), 0);

    HGLOBAL cache = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 1000);
    ASSERT_NE(cache, 0);
    // 1000 takes 1024 bytes. With big and cache in place only 64 are free, so the heap has to
    // discard cache, whose handle stays valid with size 0 and no address.
    HGLOBAL wanted = GlobalAlloc(GHND, 1000);
    ASSERT_NE(wanted, 0) << "the unlocked discardable block makes room";
    EXPECT_EQ(GlobalFlags(cache) & GMEM_DISCARDED, GMEM_DISCARDED);
    EXPECT_EQ(GlobalLock(cache), nullptr);
    EXPECT_EQ(GlobalSize(cache), 0u);
    GlobalFree(wanted);
    ASSERT_EQ(GlobalReAlloc(cache, 500, GMEM_MOVEABLE), cache) << "a discarded block comes back";
    EXPECT_EQ(GlobalFlags(cache) & GMEM_DISCARDED, 0u);

    void* pinned = GlobalLock(cache);
    EXPECT_NE(pinned, nullptr);
    EXPECT_EQ(GlobalAlloc(GHND, 1000), 0) << "a locked block is never discarded";
    GlobalUnlock(cache);
    // The block big is unlocked too but was not made discardable, so it stays, and 1088 bytes are
    // left free.
    EXPECT_EQ(GlobalCompact(4096), 4096u - 3008u) << "GlobalCompact discards what it may";
    EXPECT_EQ(GlobalFlags(cache) & GMEM_DISCARDED, GMEM_DISCARDED);
}

TEST_F(GlobalHeapTest, StaleAndForeignHandlesAreRefused) {
    HGLOBAL pen = session.handles().add(std::make_unique<FakePen>());
    HGLOBAL freed = GlobalAlloc(GHND, 16);
    GlobalFree(freed);
    // A live handle of another kind, one already freed and three made-up numbers: each call
    // answers with its own failure value. GlobalFree gives the handle back on failure and 0 on
    // success, so for handle 0 the two look alike.
    for (HGLOBAL handle : {pen, freed, HGLOBAL(0), HGLOBAL(0xFFFF), HGLOBAL(0x7777)}) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(GlobalLock(handle), nullptr);
        EXPECT_FALSE(GlobalUnlock(handle));
        EXPECT_EQ(GlobalSize(handle), 0u);
        EXPECT_EQ(GlobalFlags(handle), 0u);
        EXPECT_EQ(GlobalReAlloc(handle, 64, GMEM_MOVEABLE), 0);
        EXPECT_EQ(GlobalHandle(handle), 0u);
        EXPECT_EQ(GlobalFree(handle), handle);
    }
    EXPECT_NE(session.handles().find_as<FakePen>(pen), nullptr) << "the pen is untouched";
}

TEST_F(GlobalHeapTest, TheNthAllocationFromNowFails) {
    HGLOBAL block = GlobalAlloc(GHND, 100);
    heap.fail_nth_allocation(3);
    HGLOBAL first = GlobalAlloc(GHND, 10);
    EXPECT_NE(first, 0);
    EXPECT_EQ(GlobalReAlloc(block, 200, 0), block) << "a resize counts";
    EXPECT_EQ(GlobalAlloc(GHND, 10), 0) << "the third fails";
    HGLOBAL fourth = GlobalAlloc(GHND, 10);
    EXPECT_NE(fourth, 0) << "and only the third";

    heap.fail_nth_allocation(1);
    EXPECT_EQ(GlobalReAlloc(block, 400, 0), 0);
    EXPECT_EQ(GlobalSize(block), 224u) << "a failed resize leaves the block as it was";
    EXPECT_EQ(heap.live_count(), 3u);
}

TEST_F(GlobalHeapTest, EmptyDiscardedAndModifiedBlocks) {
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 0), 0);
    // A moveable block of no bytes is a handle without memory, which counts as discarded and can
    // be given memory later; a fixed one of no bytes is refused.
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(empty, 0);
    EXPECT_EQ(GlobalFlags(empty), GMEM_DISCARDED);
    EXPECT_EQ(GlobalLock(empty), nullptr);
    ASSERT_EQ(GlobalReAlloc(empty, 40, GMEM_MOVEABLE), empty);
    EXPECT_EQ(GlobalSize(empty), 64u);

    // With GMEM_MODIFY the size argument is ignored, so the 0 neither shrinks nor discards the
    // block.
    EXPECT_EQ(GlobalReAlloc(empty, 0, GMEM_MODIFY | GMEM_DISCARDABLE), empty);
    EXPECT_EQ(GlobalFlags(empty), GMEM_DISCARDABLE);
    EXPECT_EQ(GlobalSize(empty), 64u) << "GMEM_MODIFY changes no size";
    GlobalLock(empty);
    EXPECT_EQ(GlobalDiscard(empty), 0) << "a locked block is not discarded";
    GlobalUnlock(empty);
    EXPECT_EQ(GlobalDiscard(empty), empty);
    EXPECT_EQ(GlobalFlags(empty), GMEM_DISCARDABLE | GMEM_DISCARDED);
    EXPECT_EQ(heap.total_bytes(), 0u);

    HGLOBAL fixed = GlobalAlloc(GPTR, 8);
    EXPECT_EQ(GlobalDiscard(fixed), 0) << "a fixed block is never discarded";
}

TEST_F(GlobalHeapTest, BlocksAreFoundByAddressAndCopiedFlat) {
    HGLOBAL block = GlobalAlloc(GHND, 200000);
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    EXPECT_EQ(GlobalHandle(block), static_cast<DWORD>(MAKELONG(block, block)));
    EXPECT_EQ(heap.handle_of(p + 150000), block);
    EXPECT_EQ(heap.handle_of(p + GlobalSize(block)), 0);
    for (size_t i = 0; i < 100000; ++i)
        p[i] = static_cast<uint8_t>(i * 7);
    // An overlapping copy across the 64 KB boundaries moves the bytes as a whole.
    hmemcpy(p + 1000, p, 100000);
    // The two ranges overlap by 99000 bytes. A plain forward copy would repeat the first 1000
    // bytes: byte 2000 would hold 0 instead of 1000 * 7 = 7000, which is 88 in a byte.
    bool same = true;
    for (size_t i = 0; i < 100000; ++i)
        same = same && p[1000 + i] == static_cast<uint8_t>(i * 7);
    EXPECT_TRUE(same);
    hmemcpy(nullptr, p, 10);
    hmemcpy(p, p + 10, -5);
    GlobalUnlock(block);

    // A block of many megabytes (mapped apart from the small ones) is found by any address in it.
    HGLOBAL large = GlobalAlloc(GHND, 9u << 20);
    auto* q = static_cast<uint8_t*>(GlobalLock(large));
    EXPECT_EQ(heap.handle_of(q + (8u << 20)), large);
    EXPECT_TRUE(all_bytes(q, (9u << 20) - 64, 9u << 20, 0));
    GlobalUnlock(large);
    EXPECT_EQ(GlobalFree(large), 0);
}

// Blocks belong to the task that made them and go with it, locked or not; GMEM_DDESHARE blocks
// and blocks handed on outlive it.
TEST_F(GlobalHeapTest, ATasksBlocksGoAtItsEndButNotItsSharedOnes) {
    Scheduler& scheduler = session.scheduler();
    HGLOBAL plain = 0, locked = 0, shared = 0, handed = 0, other = 0;
    bool release = false;
    Task& a = scheduler.create_task("A", [&] {
        plain = GlobalAlloc(GHND, 100);
        locked = GlobalAlloc(GHND, 100);
        GlobalLock(locked);
        shared = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 24);
        handed = GlobalAlloc(GHND, 100);
        return 0;
    });
    Task& b = scheduler.create_task("B", [&] {
        other = GlobalAlloc(GHND, 50);
        scheduler.block([&] { return release; });
        return 0;
    });
    uint16_t a_handle = a.handle();
    uint16_t b_handle = b.handle();
    scheduler.run_until_idle();
    ASSERT_TRUE(plain && locked && shared && handed && other);
    // Task A has ended; B still waits.
    EXPECT_EQ(heap.find(plain), nullptr);
    EXPECT_EQ(heap.find(locked), nullptr);
    // This one is never given another owner, so it goes with A like plain; the block that is
    // handed on is other, further down.
    EXPECT_EQ(heap.find(handed), nullptr);
    ASSERT_NE(heap.find(shared), nullptr);
    EXPECT_EQ(heap.find(shared)->owner(), 0) << "the shared block belongs to no task now";
    ASSERT_NE(heap.find(other), nullptr);
    EXPECT_EQ(heap.find(other)->owner(), b_handle);
    EXPECT_NE(a_handle, b_handle);

    // A null task means no owner, so B's end no longer takes the block along.
    EXPECT_TRUE(heap.set_owner(other, nullptr));
    release = true;
    scheduler.run_until_idle();
    auto blocks = heap.blocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].handle, shared);
    EXPECT_EQ(blocks[0].size, 32u);
    EXPECT_EQ(blocks[0].attributes, GMEM_MOVEABLE | GMEM_DDESHARE);
    EXPECT_EQ(blocks[1].handle, other);
    EXPECT_EQ(heap.total_bytes(), 32u + 64u);
}

// FatalAppExit deep inside a call ends the calling task at once: its message is shown through
// the system-message hook, the rest of its body never runs, what it owned is freed, and the other
// task goes on.
TEST_F(GlobalHeapTest, FatalAppExitEndsOnlyItsTaskAndLeavesNoBlock) {
    Scheduler& scheduler = session.scheduler();
    std::vector<std::string> trace;
    std::vector<SystemMessage> seen;
    set_system_message_handler(session, [&](const SystemMessage& message) {
        seen.push_back(message);
        trace.push_back("box");
        return short{2};
    });
    bool step = false;
    std::function<void(int)> nested = [&](int depth) {
        if (depth == 0) {
            FatalAppExit(0, "ABNORMAL PROGRAM TERMINATION");
            // Would show in the trace if FatalAppExit came back to its caller.
            trace.push_back("after FatalAppExit");
        }
        nested(depth - 1);
    };
    Task& doomed = scheduler.create_task("doomed", [&] {
        // LocalAlloc works in the current task's data segment, so the segment has to be set and
        // its local heap made first.
        set_task_data_segment(*Task::current(), 0x2000);
        EXPECT_TRUE(LocalInit(0x2000, 0, 4096));
        EXPECT_NE(LocalAlloc(LHND, 100), 0);
        HGLOBAL block = GlobalAlloc(GHND, 1000);
        // Left locked and never freed by the task, so that its end has to clear away even a locked
        // block.
        GlobalLock(block);
        trace.push_back("doomed waits");
        // The two tasks wait for each other in turn: this one until the survivor sets step, the
        // survivor until this one is no longer a task. That fixes the order compared below.
        scheduler.block([&] { return step; });
        nested(3);
        trace.push_back("doomed returns");
        return 0;
    });
    // Only the number is captured, as the survivor asks about the task after it has gone.
    HTASK doomed_handle = doomed.handle();
    scheduler.create_task("survivor", [&] {
        HGLOBAL mine = GlobalAlloc(GHND, 10);
        trace.push_back("survivor waits");
        step = true;
        scheduler.block([&] { return !IsTask(doomed_handle); });
        trace.push_back("survivor goes on");
        GlobalFree(mine);
        return 0;
    });
    EXPECT_TRUE(scheduler.run_until_idle().idle);
    EXPECT_EQ(trace, (std::vector<std::string>{"doomed waits", "survivor waits", "box",
                                               "survivor goes on"}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "ABNORMAL PROGRAM TERMINATION");
    EXPECT_EQ(seen[0].caption, "Fatal Application Exit");
    ASSERT_EQ(system_messages(session).size(), 1u) << "the record is kept with a handler set";
    EXPECT_EQ(heap.live_count(), 0u);
    EXPECT_EQ(heap.total_bytes(), 0u);
    EXPECT_EQ(session.component<LocalHeaps>().find(0x2000), nullptr);
    EXPECT_TRUE(scheduler.tasks().empty());
}

TEST_F(GlobalHeapTest, SystemMessagesAreRecordedAndAnsweredOkWithoutAHandler) {
    // With no handler set the answer is 1, the OK button, and the message is still recorded.
    EXPECT_EQ(show_system_message("Error", "Cannot find QUILLMAR.DLL", 0x0010), 1);
    FatalExit(3); // on the automation's thread there is no task to end: the message is all
    const auto& shown = system_messages(session);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, "Error");
    EXPECT_EQ(shown[0].text, "Cannot find QUILLMAR.DLL");
    EXPECT_EQ(shown[0].style, 0x0010);
    EXPECT_EQ(shown[1].text, "FatalExit code = 0x0003");
}

} // namespace
} // namespace w16

// The scheduler's handoffs with idle tasks beside them, as a boot with programs in the Startup
// group has: two tasks hand the baton to each other while N tasks wait for messages that never
// come. The host's context switches per handoff are the figure to watch: a handoff wakes only
// the thread that gets the baton, so idle tasks cost nothing. A global block of 36 MB made,
// filled and freed, as loading a large picture does: the figure includes getting the block's
// fresh pages from the host.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstring>

#include <windows.h>

#include "kernel/global_heap.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"

namespace {

long context_switches() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

void BM_HandoffsBesideIdleTasks(benchmark::State& state) {
    const int idle = static_cast<int>(state.range(0));
    constexpr int kRounds = 2000;
    long switches = 0;
    long handoffs = 0;
    for (auto _ : state) {
        w16::Session session("/nonexistent");
        w16::Scheduler& scheduler = session.scheduler();
        bool stop = false;
        for (int i = 0; i < idle; ++i)
            scheduler.create_task("IDLE" + std::to_string(i), [&] {
                scheduler.block([&] { return stop; });
                return 0;
            });
        scheduler.run_until_idle();
        int turn = 0;
        for (int side = 0; side < 2; ++side)
            scheduler.create_task(side ? "PONG" : "PING", [&, side] {
                for (int round = 0; round < kRounds; ++round) {
                    scheduler.block([&] { return turn % 2 == side; });
                    ++turn;
                }
                return 0;
            });
        long before = context_switches();
        scheduler.run_until_idle();
        switches += context_switches() - before;
        handoffs += 2 * kRounds;
        stop = true;
        scheduler.run_until_idle();
    }
    state.counters["switches_per_handoff"] =
        static_cast<double>(switches) / static_cast<double>(handoffs);
}
BENCHMARK(BM_HandoffsBesideIdleTasks)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_LargeBlockFilled(benchmark::State& state) {
    // As a user's session runs: freed blocks are neither poisoned nor held back.
    w16::GlobalHeap::set_default_strict_mode(w16::StrictMode::Off);
    w16::Session session("/nonexistent");
    w16::SessionScope scope(session);
    constexpr DWORD kBytes = 36u << 20;
    for (auto _ : state) {
        HGLOBAL block = GlobalAlloc(GHND, kBytes);
        void* bytes = block ? GlobalLock(block) : nullptr;
        if (!bytes) {
            state.SkipWithError("no block");
            break;
        }
        std::memset(bytes, 0x5A, kBytes);
        benchmark::ClobberMemory();
        GlobalUnlock(block);
        GlobalFree(block);
    }
}
BENCHMARK(BM_LargeBlockFilled)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

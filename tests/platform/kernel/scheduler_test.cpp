/*
 * Checks the scheduler's switching, clock, exit and watchdog rules, and then the handle table on
 * its own. Each scheduler test makes a Session, gives its scheduler tasks as lambdas, and drives
 * them with run_until_idle or advance, which return when every task has ended or waits, or when
 * the watchdog names one that runs too long. Tasks and test body pass results through locals
 * captured by reference, mostly without locks: that works because a task touches them only while
 * the test waits inside the scheduler. A task meant to run on beside the test needs an atomic
 * instead.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "kernel/task.h"

namespace w16 {
namespace {

// "A0", "B2": a task's letter and its round.
std::string step(char task, int round) {
    // The count comes before the character in this constructor: one copy of the letter, to which
    // the round is appended.
    std::string text(1, task);
    return text.append(std::to_string(round));
}

// Two tasks that append to shared state switch only where they wait, in a fixed order.
TEST(Scheduler, TasksSwitchOnlyAtWaitPointsInAFixedOrder) {
    // Three rounds, each with a fresh session, give an order that hung on thread timing more
    // chances to show itself as a different trace.
    for (int round = 0; round < 3; ++round) {
        Session session("/nonexistent");
        Scheduler& scheduler = session.scheduler();
        std::vector<std::string> trace;
        // 0 lets A go on and 1 lets B go on; each task sets it for the other before it waits.
        int turn = 0;
        scheduler.create_task("A", [&] {
            for (int i = 0; i < 3; ++i) {
                trace.push_back(step('A', i));
                trace.push_back(step('a', i)); // no wait between: stays together
                turn = 1;
                // A has just set turn to 1, so this holds it back until B's step sets it to 0
                // again. The scheduler evaluates the condition, so nobody has to wake A by hand.
                scheduler.block([&] { return turn == 0; });
            }
            turn = 1;
            return 0;
        });
        scheduler.create_task("B", [&] {
            for (int i = 0; i < 3; ++i) {
                // B waits before its first step, so even if B were run first, turn would still be
                // 0 and "A0" would come first.
                scheduler.block([&] { return turn == 1; });
                trace.push_back(step('B', i));
                turn = 0;
            }
            return 0;
        });
        EXPECT_TRUE(scheduler.run_until_idle().idle);
        EXPECT_EQ(trace,
                  (std::vector<std::string>{"A0", "a0", "B0", "A1", "a1", "B1", "A2", "a2", "B2"}));
        // An ended task must leave both the scheduler's list and the session's handle table.
        EXPECT_TRUE(scheduler.tasks().empty());
        EXPECT_EQ(session.handles().count(HandleKind::Task), 0u);
    }
}

TEST(Scheduler, YieldLetsEveryOtherRunnableTaskRunFirst) {
    Session session("/nonexistent");
    Scheduler& scheduler = session.scheduler();
    std::vector<std::string> trace;
    scheduler.create_task("poller", [&] {
        trace.push_back("poller before");
        // Yielding leaves the poller runnable, unlike block with a false condition, so the same
        // run comes back to it after "other" has had its turn.
        scheduler.yield();
        trace.push_back("poller after");
        return 0;
    });
    scheduler.create_task("other", [&] {
        trace.push_back("other");
        return 0;
    });
    EXPECT_TRUE(scheduler.run_until_idle().idle);
    EXPECT_EQ(trace, (std::vector<std::string>{"poller before", "other", "poller after"}));
}

TEST(Scheduler, DeadlinesWakeInOrderAsTheClockAdvances) {
    Session session("/nonexistent");
    Scheduler& scheduler = session.scheduler();
    std::vector<std::pair<std::string, uint32_t>> woke;
    // The task with the later deadline is created first, so waking in creation order would give
    // "late" before "early" and fail.
    for (auto [name, at] : {std::pair<const char*, uint32_t>{"late", 300}, {"early", 100}}) {
        std::string task_name = name;
        uint32_t deadline = at;
        // Name and deadline are captured by value because the tasks first run after the loop, when
        // its variables are gone; woke and scheduler outlive the loop and are captured by
        // reference.
        scheduler.create_task(task_name, [&, task_name, deadline] {
            // With no condition given, only the deadline can wake the task.
            scheduler.block(nullptr, deadline);
            woke.emplace_back(task_name, scheduler.now());
            return 0;
        });
    }
    // Running alone does not move the clock, so both tasks stay asleep and the run still counts as
    // idle.
    EXPECT_TRUE(scheduler.run_until_idle().idle);
    EXPECT_TRUE(woke.empty());
    // The step to 250 passes 100 but not 300. The woken task reads its own deadline, 100, from
    // now(), and only afterwards does the clock stand at 250.
    EXPECT_TRUE(scheduler.advance(250).idle);
    ASSERT_EQ(woke.size(), 1u);
    EXPECT_EQ(woke[0], (std::pair<std::string, uint32_t>{"early", 100}));
    EXPECT_EQ(scheduler.now(), 250u);
    // 250 + 100 = 350 passes 300, and again the task sees the deadline itself, not 350.
    EXPECT_TRUE(scheduler.advance(100).idle);
    ASSERT_EQ(woke.size(), 2u);
    EXPECT_EQ(woke[1], (std::pair<std::string, uint32_t>{"late", 300}));
}

struct Owned : Component {
    explicit Owned(Task&) {}
    ~Owned() override { ++destroyed; }
    // The count belongs to the type and outlasts every test, so a test sets it to 0 before it
    // relies on it.
    static inline int destroyed = 0;
};

TEST(Scheduler, UnwindingEndsOnlyTheCallingTaskAndRunsItsExitHooks) {
    Session session("/nonexistent");
    Scheduler& scheduler = session.scheduler();
    std::vector<std::string> hooks;
    scheduler.add_exit_hook([&](Task& task) { hooks.push_back(task.name()); });
    Owned::destroyed = 0;
    bool survivor_went_on = false;
    Task& victim = scheduler.create_task("victim", [&] {
        // Called for its effect only: the test expects it to make one Owned that belongs to this
        // task and goes when the task does.
        Task::current()->data<Owned>();
        // The exit is called one call deeper than the task's own function, so ending the task has
        // to leave more than one frame.
        auto nested = [&] { scheduler.exit_current_task(3); };
        nested();
        ADD_FAILURE() << "exit_current_task returned";
        return 0;
    });
    (void)victim;
    scheduler.create_task("survivor", [&] {
        scheduler.yield();
        survivor_went_on = true;
        return 0;
    });
    EXPECT_TRUE(scheduler.run_until_idle().idle);
    EXPECT_TRUE(survivor_went_on);
    // The hook runs for a task that returns as well as for one that exits early, in the order in
    // which they end.
    EXPECT_EQ(hooks, (std::vector<std::string>{"victim", "survivor"}));
    EXPECT_EQ(Owned::destroyed, 1);
}

TEST(Scheduler, EndingTheSessionUnwindsBlockedTasks) {
    // Declared outside the block because the guard writes to it while the session is being
    // destroyed.
    bool unwound = false;
    {
        Session session("/nonexistent");
        session.scheduler().create_task("waiter", [&] {
            struct Guard {
                bool& flag;
                ~Guard() { flag = true; }
            } guard{unwound};
            // This condition never holds, so the only way out of the wait is the unwinding at the
            // session's end, which must run the guard's destructor.
            session.scheduler().block([] { return false; });
            return 0;
        });
        // A task that waits does not keep the run from being idle, though it is still listed.
        EXPECT_TRUE(session.scheduler().run_until_idle().idle);
        EXPECT_EQ(session.scheduler().tasks().size(), 1u);
    }
    EXPECT_TRUE(unwound);
}

// Spends about `ms` of the calling thread's own processor time.
void spin_for_cpu(std::chrono::milliseconds ms) {
    // This clock advances only while the thread is on a processor, so on a loaded machine the spin
    // takes longer but still uses the full amount that the watchdog is to notice.
    auto used = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    auto until = used() + ms;
    while (used() < until) {
    }
}

TEST(Scheduler, WatchdogNamesATaskThatNeverWaits) {
    Session session("/nonexistent");
    session.scheduler().set_watchdog_limit(std::chrono::milliseconds(200));
    // The spinner reads this while the test's thread writes it. With a plain bool that would be a
    // data race, and the loop might never see the change.
    std::atomic<bool> stop{false};
    session.scheduler().create_task("spinner", [&] {
        while (!stop)
            ;
        return 0;
    });
    RunOutcome outcome = session.scheduler().run_until_idle();
    EXPECT_FALSE(outcome.idle);
    EXPECT_EQ(outcome.hung_task, "spinner");
    EXPECT_EQ(session.scheduler().busy_task(), "spinner");
    // Lets the loop end; without it the session's end would wait for the spinner forever.
    stop = true;
}

// Time the task's thread spends off the processor, as on a machine busy with other work, is not
// time the task ran.
TEST(Scheduler, WatchdogCountsOnlyTheTasksOwnProcessorTime) {
    Session session("/nonexistent");
    session.scheduler().set_watchdog_limit(std::chrono::milliseconds(150));
    session.scheduler().create_task("sleeper", [] {
        // 600 ms of sleep is four times the limit of 150 ms, so a watchdog that went by elapsed
        // time would name this task.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return 0;
    });
    EXPECT_TRUE(session.scheduler().run_until_idle().idle);
    EXPECT_TRUE(session.scheduler().tasks().empty());
}

// A task that runs long is busy: the run can be taken up again, and once the task waits the
// session goes on as if nothing had happened.
TEST(Scheduler, ABusyTaskIsWaitedForAgainAndTheSessionGoesOn) {
    Session session("/nonexistent");
    Scheduler& scheduler = session.scheduler();
    scheduler.set_watchdog_limit(std::chrono::milliseconds(100));
    bool go_on = false;
    std::vector<std::string> trace;
    scheduler.create_task("worker", [&] {
        // 400 ms of work against a limit of 100 ms makes the first run give up with the worker
        // still computing.
        spin_for_cpu(std::chrono::milliseconds(400));
        trace.push_back("worked");
        scheduler.block([&] { return go_on; });
        trace.push_back("woken");
        return 0;
    });
    RunOutcome first = scheduler.run_until_idle();
    ASSERT_FALSE(first.idle);
    EXPECT_EQ(first.hung_task, "worker");
    int runs = 1;
    // Each run that is not idle left the worker computing; the loop ends when the worker reaches
    // its block. runs starts at 1 for the first call, so a value over 1 means that at least one
    // more run gave up too.
    while (!scheduler.run_until_idle().idle)
        ++runs;
    EXPECT_GT(runs, 1) << "each run waits one watchdog interval at most once the task is named";
    EXPECT_EQ(scheduler.busy_task(), "");
    EXPECT_EQ(trace, std::vector<std::string>{"worked"});
    // The worker now waits, so the test may change the flag. The next run evaluates the condition
    // again and resumes the worker before the newly created task.
    go_on = true;
    scheduler.create_task("other", [&] {
        trace.push_back("other");
        return 0;
    });
    EXPECT_TRUE(scheduler.run_until_idle().idle);
    EXPECT_EQ(trace, (std::vector<std::string>{"worked", "woken", "other"}));
}

// Ending the session while the named task still runs waits for it: it is unwound at its next
// wait point, and nothing it uses is freed under it.
TEST(Scheduler, EndingTheSessionWaitsForABusyTaskAndUnwindsItAtItsWait) {
    bool unwound = false;
    bool went_on = false;
    {
        Session session("/nonexistent");
        Scheduler& scheduler = session.scheduler();
        scheduler.set_watchdog_limit(std::chrono::milliseconds(100));
        scheduler.create_task("printer", [&] {
            struct Guard {
                bool& flag;
                ~Guard() { flag = true; }
            } guard{unwound};
            // 500 ms against a limit of 100 ms: the run below returns early, and the session
            // begins to end while this task still computes.
            spin_for_cpu(std::chrono::milliseconds(500));
            // Still inside the session: its state is there to use.
            EXPECT_EQ(Session::current(), &session);
            EXPECT_EQ(scheduler.tasks().size(), 1u);
            // One wait whose condition already holds and one whose condition never does: at
            // whichever of them the task is unwound, went_on must stay false.
            scheduler.block([] { return true; });
            scheduler.block([] { return false; });
            went_on = true;
            return 0;
        });
        EXPECT_FALSE(scheduler.run_until_idle().idle);
    }
    EXPECT_TRUE(unwound);
    EXPECT_FALSE(went_on);
}

struct Thing : HandleObject {
    // The kind is stated twice: kKind can be read from the type alone, kind() from an object known
    // only as a HandleObject. The two must agree.
    static constexpr HandleKind kKind = HandleKind::Pen;
    HandleKind kind() const override { return kKind; }
};
struct Other : HandleObject {
    static constexpr HandleKind kKind = HandleKind::Brush;
    HandleKind kind() const override { return kKind; }
};

TEST(HandleTable, RefusesWrongKindsAndStaleHandles) {
    HandleTable table;
    uint16_t pen = table.add(std::make_unique<Thing>());
    ASSERT_NE(pen, 0);
    EXPECT_NE(table.find_as<Thing>(pen), nullptr);
    EXPECT_EQ(table.find_as<Other>(pen), nullptr);
    EXPECT_TRUE(table.erase(pen));
    EXPECT_EQ(table.find_as<Thing>(pen), nullptr);
    uint16_t next = table.add(std::make_unique<Thing>());
    // A freed handle is not given out again at once, so a program that kept the old value does not
    // reach the new object.
    EXPECT_NE(next, pen);
    EXPECT_EQ(table.count(HandleKind::Pen), 1u);
    // The two lowest and two highest 16-bit values find nothing, even while the table holds an
    // object.
    for (uint16_t reserved : {0, 1, 0xFFFE, 0xFFFF})
        EXPECT_EQ(table.find(reserved), nullptr);
}

} // namespace
} // namespace w16

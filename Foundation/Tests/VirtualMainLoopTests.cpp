/*
 * Pins down VirtualMainLoop, whose clock moves only through advance or runNext. Tasks run by
 * deadline, then in the order they were scheduled, with now() set to each task's deadline. The
 * tests also cover cancelled WorkItems, tasks scheduled while the loop runs, runUntilIdle, thread
 * checks and sync. They also check WorkItem copies, equality and the release of what a task
 * captured.
 */
#include "Foundation/Concurrency/VirtualMainLoop.h"
#include "Foundation/Concurrency/WorkItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

using fnd::HostTime;
using fnd::VirtualMainLoop;
using fnd::WorkItem;

// Records "name@milliseconds" for every task that runs.
struct Trace {
    VirtualMainLoop& loop;
    std::vector<std::string> entries;

    // Tasks copy the name and read loop.now() when they run, not when they are created.
    std::function<void()> task(std::string name) {
        return [this, name] {
            entries.push_back(name + "@" + std::to_string(loop.now().nanoseconds() / 1'000'000));
        };
    }
};

TEST(VirtualMainLoop, RunsByDeadlineThenFifoWithNowAtEachDeadline) {
    VirtualMainLoop loop;
    Trace trace{loop, {}};
    loop.asyncAfter(0.3, trace.task("c"));
    loop.asyncAfter(0.1, trace.task("a1"));
    loop.async(trace.task("now1"));
    loop.asyncAfter(0.1, trace.task("a2"));
    loop.asyncAt(HostTime::fromSeconds(0.2), trace.task("b"));
    loop.async(trace.task("now2"));
    loop.asyncAfter(0.1, trace.task("a3"));

    loop.advance(1.0);

    // The async tasks run at time 0 first, and the three 0.1 s tasks run in scheduling order.
    // advance ends with now at the limit.
    EXPECT_EQ(trace.entries, (std::vector<std::string>{"now1@0", "now2@0", "a1@100", "a2@100",
                                                       "a3@100", "b@200", "c@300"}));
    EXPECT_EQ(loop.now(), HostTime::fromSeconds(1.0));
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST(VirtualMainLoop, AdvanceStopsAtTheLimitAndKeepsLaterTasks) {
    VirtualMainLoop loop(HostTime::fromSeconds(5));
    Trace trace{loop, {}};
    loop.asyncAfter(0.5, trace.task("early"));
    loop.asyncAfter(1.0, trace.task("edge"));
    loop.asyncAfter(1.5, trace.task("late"));

    loop.advance(1.0);
    // A task due exactly at the limit runs; one due later stays queued.
    EXPECT_EQ(trace.entries, (std::vector<std::string>{"early@5500", "edge@6000"}));
    EXPECT_EQ(loop.now(), HostTime::fromSeconds(6));
    EXPECT_EQ(loop.nextDeadline(), HostTime::fromSeconds(6.5));

    loop.advance(std::nan(""));  // counts as zero
    loop.advance(-3);            // so does a negative step; time never runs backwards
    EXPECT_EQ(loop.now(), HostTime::fromSeconds(6));
    EXPECT_EQ(trace.entries.size(), 2u);

    // runNext jumps the clock to the next deadline, 6.5 s, and runs that task. It returns false
    // once nothing is left.
    EXPECT_TRUE(loop.runNext());
    EXPECT_EQ(trace.entries.back(), "late@6500");
    EXPECT_FALSE(loop.runNext());
}

TEST(VirtualMainLoop, CancelledItemsNeverRun) {
    VirtualMainLoop loop;
    Trace trace{loop, {}};
    WorkItem cancelledBefore = loop.asyncAfter(0.1, trace.task("x"));
    WorkItem cancelledByEarlierTask = loop.asyncAfter(0.2, trace.task("y"));
    loop.asyncAfter(0.2, trace.task("z"));
    // A task at the same deadline, scheduled earlier, cancels one that follows it.
    WorkItem sameDeadline = loop.asyncAfter(0.3, trace.task("w"));
    // This cancel task at 0.15 s runs before y's deadline of 0.2 s.
    loop.asyncAt(HostTime::fromSeconds(0.15), [&] { cancelledByEarlierTask.cancel(); });
    // Scheduled after w at the same 0.3 s deadline, this runs after w and so cannot stop it.
    loop.asyncAt(HostTime::fromSeconds(0.3), [&] { sameDeadline.cancel(); });
    WorkItem copy = cancelledBefore;
    copy.cancel();  // cancelling any copy cancels the scheduled item

    loop.advance(1);

    EXPECT_EQ(trace.entries, (std::vector<std::string>{"z@200", "w@300"}));
    EXPECT_TRUE(cancelledBefore.isCancelled());
    EXPECT_FALSE(loop.nextDeadline().has_value());
}

TEST(VirtualMainLoop, TasksScheduledDuringAdvanceRunWhenDueWithinTheWindow) {
    VirtualMainLoop loop;
    Trace trace{loop, {}};
    loop.asyncAfter(1.0, [&] {
        trace.task("outer")();
        loop.async(trace.task("posted-now"));
        loop.asyncAfter(0.5, trace.task("posted-later"));
        loop.asyncAfter(5.0, trace.task("beyond"));
        // Scheduled in the past: runs at once, at the current time.
        loop.asyncAt(HostTime::fromSeconds(0.2), trace.task("past"));
    });

    loop.advance(2.0);

    // past has the earliest deadline, 0.2 s, so it runs before posted-now even though it was
    // posted later. beyond, due at 6 s, stays queued.
    EXPECT_EQ(trace.entries, (std::vector<std::string>{"outer@1000", "past@1000", "posted-now@1000",
                                                       "posted-later@1500"}));
    EXPECT_EQ(loop.nextDeadline(), HostTime::fromSeconds(6.0));
}

TEST(VirtualMainLoop, RunUntilIdleRunsOnlyWhatIsDueNow) {
    VirtualMainLoop loop;
    Trace trace{loop, {}};
    loop.async([&] {
        trace.task("first")();
        loop.async(trace.task("chained"));
    });
    // A negative delay runs at the current time, queued behind first but ahead of chained, which
    // first posts while running.
    loop.asyncAfter(-1, trace.task("negative-delay"));
    loop.asyncAfter(0.001, trace.task("later"));

    loop.runUntilIdle();

    EXPECT_EQ(trace.entries,
              (std::vector<std::string>{"first@0", "negative-delay@0", "chained@0"}));
    // runUntilIdle does not move time, so later remains pending.
    EXPECT_EQ(loop.now(), HostTime());
    EXPECT_EQ(loop.pendingCount(), 1u);
}

TEST(VirtualMainLoop, TestThreadIsMainAndSyncRunsInPlace) {
    VirtualMainLoop loop;
    // The thread that built the loop counts as the main thread.
    EXPECT_TRUE(loop.isOnMainThread());
    bool otherThreadIsMain = true;
    std::thread([&] {
        otherThreadIsMain = loop.isCurrent();
        loop.async([] {});  // scheduling from another thread is allowed
    }).join();
    EXPECT_FALSE(otherThreadIsMain);
    EXPECT_EQ(loop.pendingCount(), 1u);
    // sync runs the callable in place and returns its result.
    EXPECT_EQ(loop.sync([] { return 42; }), 42);
    int runs = 0;
    loop.sync([&] { ++runs; });
    EXPECT_EQ(runs, 1);
}

TEST(WorkItem, EmptyCopiesAndRelease) {
    WorkItem empty;
    EXPECT_TRUE(empty.isEmpty());
    empty.perform();  // does nothing
    empty.cancel();
    // An empty item has nothing to cancel, so it does not report cancelled.
    EXPECT_FALSE(empty.isCancelled());

    auto captured = std::make_shared<int>(7);
    std::weak_ptr<int> watch = captured;
    int runs = 0;
    WorkItem item([captured, &runs] { runs += *captured; });
    captured.reset();
    WorkItem copy = item;
    // Copies compare equal because they share one task; a separately built item does not equal
    // them.
    EXPECT_EQ(copy, item);
    EXPECT_NE(copy, WorkItem([] {}));
    copy.perform();
    item.perform();
    // Both copies run the same task: 7 + 7 = 14.
    EXPECT_EQ(runs, 14);
    item.cancel();
    // Cancelling releases what the task captured right away.
    EXPECT_TRUE(watch.expired());
    // After cancel, no copy runs the task.
    copy.perform();
    EXPECT_EQ(runs, 14);
}

}  // namespace

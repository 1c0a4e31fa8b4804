/*
 * Tests RepeatingTimer and Debounce against DispatchQueues whose clock the test controls. Most
 * tests use the VirtualMainLoop; one uses LaggingQueue, built on TaskSchedule, which runs due
 * tasks only when told and so can fall behind. The tests fix the tick deadlines, how overdue ticks
 * are skipped, and how cancel, destruction and bad intervals behave. They also check that a
 * debounce runs only the last call of a burst.
 */
#include "Foundation/Concurrency/Debounce.h"
#include "Foundation/Concurrency/RepeatingTimer.h"
#include "Foundation/Concurrency/TaskSchedule.h"
#include "Foundation/Concurrency/VirtualMainLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

using fnd::Debounce;
using fnd::HostTime;
using fnd::RepeatingTimer;
using fnd::VirtualMainLoop;
using fnd::WorkItem;

// Truncates to whole milliseconds; for example, 10,100,000,000 ns gives 10100.
std::int64_t millis(HostTime t) {
    return t.nanoseconds() / 1'000'000;
}

// A queue whose clock the test sets by hand and whose due tasks run only when asked, so that a
// test can let the queue fall behind its tasks (the virtual loop never does).
class LaggingQueue final : public fnd::DispatchQueue {
public:
    HostTime now() const override { return now_; }
    void schedule(HostTime deadline, WorkItem item) override {
        schedule_.push(deadline, std::move(item));
    }
    bool isCurrent() const override { return true; }

    void setNow(double seconds) { now_ = HostTime::fromSeconds(seconds); }
    // Keeps popping until nothing is due at now_, so a task that schedules work for a deadline
    // already passed sees it run in the same call.
    void runDue() {
        while (auto item = schedule_.popDue(now_)) {
            item->perform();
        }
    }
    std::optional<HostTime> nextDeadline() { return schedule_.nextDeadline(); }

private:
    HostTime now_;
    fnd::TaskSchedule schedule_;
};

TEST(RepeatingTimer, TicksEveryIntervalFromConstruction) {
    VirtualMainLoop loop(HostTime::fromSeconds(10));
    std::vector<std::int64_t> ticks;
    RepeatingTimer timer(loop, 0.1, [&] { ticks.push_back(millis(loop.now())); });
    EXPECT_DOUBLE_EQ(timer.intervalSeconds(), 0.1);
    // With a start of 10 s and an interval of 0.1 s, ticks fall at 10.1, 10.2 and 10.3 s within
    // 0.35 s.
    loop.advance(0.35);
    // Deadlines count from the start in whole nanoseconds: no drift after many ticks.
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{10100, 10200, 10300}));
    loop.advance(100);
    // 100.35 s after the start fits 1003 whole intervals, the last at 110300 ms.
    EXPECT_EQ(ticks.size(), 1003u);
    EXPECT_EQ(ticks.back(), 110300);
}

TEST(RepeatingTimer, SkipsMissedTicksInsteadOfBursting) {
    LaggingQueue queue;
    int ticks = 0;
    RepeatingTimer timer(queue, 1.0, [&] { ++ticks; });
    EXPECT_EQ(queue.nextDeadline(), HostTime::fromSeconds(1));
    queue.setNow(3.5);  // the queue was busy: ticks 1, 2 and 3 are overdue
    queue.runDue();
    // Three deadlines are overdue at 3.5 s, yet only one tick runs. The next deadline is the first
    // whole interval after now, 4 s, not 2 s.
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(queue.nextDeadline(), HostTime::fromSeconds(4));
    queue.setNow(4.0);
    queue.runDue();
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(queue.nextDeadline(), HostTime::fromSeconds(5));
}

TEST(RepeatingTimer, CancelAndDestructionStopIt) {
    VirtualMainLoop loop;
    int ticks = 0;
    auto timer = std::make_unique<RepeatingTimer>(loop, 1.0, [&] { ++ticks; });
    loop.advance(2.5);
    // Ticks fall at 1 s and 2 s; destroying the timer stops the rest.
    EXPECT_EQ(ticks, 2);
    timer.reset();
    loop.advance(10);
    EXPECT_EQ(ticks, 2);

    int selfCancelled = 0;
    RepeatingTimer* handle = nullptr;
    RepeatingTimer selfStopping(loop, 0.5, [&] {
        if (++selfCancelled == 3) {
            handle->cancel();
        }
    });
    // handle is set before the loop advances, so the first tick already sees it.
    handle = &selfStopping;
    loop.advance(10);
    EXPECT_EQ(selfCancelled, 3);
    EXPECT_TRUE(selfStopping.isCancelled());
    // No task is left pending after the self-cancel.
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST(RepeatingTimer, CancelFromAnotherThreadAndBadIntervals) {
    VirtualMainLoop loop;
    int ticks = 0;
    RepeatingTimer timer(loop, std::nan(""), [&] { ++ticks; });
    // NaN and negative intervals both fall back to 1 ms, so 10.5 ms gives 10 ticks.
    EXPECT_DOUBLE_EQ(timer.intervalSeconds(), 0.001);
    RepeatingTimer negative(loop, -4, [] {});
    EXPECT_DOUBLE_EQ(negative.intervalSeconds(), 0.001);
    loop.advance(0.0105);
    EXPECT_EQ(ticks, 10);
    std::thread([&] { timer.cancel(); }).join();
    loop.advance(1);
    EXPECT_EQ(ticks, 10);
}

TEST(Debounce, OnlyTheLastCallOfABurstRunsOneIntervalAfterIt) {
    VirtualMainLoop loop;
    Debounce debounce(loop, 0.1);
    EXPECT_TRUE(debounce.dispatchWorkItem().isEmpty());
    EXPECT_EQ(&debounce.queue(), &loop);
    EXPECT_DOUBLE_EQ(debounce.timeInterval(), 0.1);
    std::vector<std::pair<int, std::int64_t>> runs;
    for (int call = 0; call < 4; ++call) {
        debounce.call([&, call] { runs.emplace_back(call, millis(loop.now())); });
        loop.advance(0.05);
    }
    // Calls at 0, 50, 100 and 150 ms: only the last runs, at 250 ms.
    loop.advance(0.049);
    // The loop leaves time at 200 ms. The last call, made at 150 ms, is due at 250 ms, so 249 ms
    // is still too early.
    EXPECT_TRUE(runs.empty());
    loop.advance(0.001);
    EXPECT_EQ(runs, (std::vector<std::pair<int, std::int64_t>>{{3, 250}}));

    // Calls further apart than the interval each run.
    debounce.call([&] { runs.emplace_back(10, millis(loop.now())); });
    loop.advance(0.2);
    debounce.call([&] { runs.emplace_back(11, millis(loop.now())); });
    loop.advance(0.2);
    EXPECT_EQ(runs.size(), 3u);
    // Called at 250 ms, run at 350; called at 450 ms, run at 550.
    EXPECT_EQ(runs[1], (std::pair<int, std::int64_t>{10, 350}));
    EXPECT_EQ(runs[2], (std::pair<int, std::int64_t>{11, 550}));
}

TEST(Debounce, WorkItemsCancelAndLifetime) {
    VirtualMainLoop loop;
    int runs = 0;
    {
        Debounce debounce(loop, 0.3);
        WorkItem first([&] { runs += 1; });
        WorkItem second([&] { runs += 10; });
        debounce.call(first);
        EXPECT_EQ(debounce.dispatchWorkItem(), first);
        debounce.call(second);
        // A new call cancels the pending item of the previous one.
        EXPECT_TRUE(first.isCancelled());
        EXPECT_EQ(debounce.dispatchWorkItem(), second);
        debounce.cancel();
        EXPECT_TRUE(second.isCancelled());
        loop.advance(1);
        EXPECT_EQ(runs, 0);

        // A short-lived debounce hands over its last call and goes away.
        debounce.call([&] { runs += 100; });
    }
    // The call made at 1 s survives the Debounce's destruction and runs at 1.3 s.
    loop.advance(0.29);
    EXPECT_EQ(runs, 0);
    loop.advance(0.01);
    EXPECT_EQ(runs, 100);
}

TEST(Debounce, CallsFromOtherThreadsLeaveOnePendingItem) {
    VirtualMainLoop loop;
    Debounce debounce(loop, 0.1);
    int runs = 0;
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                debounce.call([&] { ++runs; });
            }
        });
    }
    for (auto& caller : callers) {
        caller.join();
    }
    loop.advance(1);
    // 200 calls from four threads leave a single pending item, so there is one run.
    EXPECT_EQ(runs, 1);
}

}  // namespace

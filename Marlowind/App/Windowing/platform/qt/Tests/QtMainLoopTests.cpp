/*
 * Exercises the QtMainLoop of the shared test desktop with three kinds of work: tasks posted from
 * another thread, delayed and cancelled tasks, and a blocking sync call. Each test checks its work
 * by pumping Qt events through waitFor until the expected tasks have run.
 */
#include "Marlowind/App/Windowing/platform/qt/Tests/QtTestDesktop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mw {
namespace {

TEST(QtMainLoopTests, TasksFromOtherThreadsRunOnTheGuiThreadInPostingOrder) {
    auto& desktop = testing::QtTestDesktop::shared();
    auto& loop = desktop.mainLoop();
    std::vector<int> order;
    std::atomic<int> onGuiThread{0};
    std::thread poster([&] {
        for (int i = 0; i < 5; ++i) {
            loop.async([&, i] {
                order.push_back(i);
                if (loop.isCurrent()) {
                    ++onGuiThread;
                }
            });
        }
    });
    // All five tasks are queued before any of them can run, because the GUI thread only runs them
    // inside waitFor's event processing.
    poster.join();
    bool currentOnPoster = true;
    // isCurrent must be false on any thread other than the GUI thread.
    std::thread([&] { currentOnPoster = loop.isCurrent(); }).join();
    EXPECT_FALSE(currentOnPoster);
    ASSERT_TRUE(desktop.waitFor([&] { return order.size() == 5; }))
        << "tasks run: " << order.size();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(onGuiThread.load(), 5);
}

TEST(QtMainLoopTests, DelayedTasksRunAtTheirDeadlineInDeadlineOrder) {
    auto& desktop = testing::QtTestDesktop::shared();
    auto& loop = desktop.mainLoop();
    std::vector<std::string> ran;
    const fnd::HostTime start = loop.now();
    bool lateEnough = true;
    loop.asyncAfter(0.2, [&] {
        ran.push_back("0.2 s");
        // Each task compares the main-loop clock with start, so a task that runs early makes
        // lateEnough false.
        lateEnough = lateEnough && loop.now().secondsSince(start) >= 0.2;
    });
    loop.asyncAfter(0.05, [&] {
        ran.push_back("0.05 s");
        lateEnough = lateEnough && loop.now().secondsSince(start) >= 0.05;
    });
    // The cancelled 0.1 s task must never appear, so exactly two entries are expected, in deadline
    // order.
    auto cancelled = loop.asyncAfter(0.1, [&] { ran.push_back("cancelled"); });
    cancelled.cancel();
    ASSERT_TRUE(desktop.waitFor([&] { return ran.size() == 2; })) << "ran: " << ran.size();
    EXPECT_EQ(ran, (std::vector<std::string>{"0.05 s", "0.2 s"}));
    EXPECT_TRUE(lateEnough) << "a task ran before its deadline";
}

TEST(QtMainLoopTests, SyncFromAnotherThreadWaitsForTheGuiThread) {
    auto& desktop = testing::QtTestDesktop::shared();
    auto& loop = desktop.mainLoop();
    std::atomic<bool> done{false};
    int answer = 0;
    std::thread worker([&] {
        // sync hands back the task's result, which is 42 only when the task ran on the GUI thread.
        answer = loop.sync([&] { return loop.isCurrent() ? 42 : -1; });
        done = true;
    });
    // The GUI thread pumps events here while the worker is blocked in sync. Joining first would
    // wait forever, because the task only runs while events are processed.
    ASSERT_TRUE(desktop.waitFor([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(answer, 42);
}

}  // namespace
}  // namespace mw

/*
 * Tests the two task runners. RealMainLoop runs posted work on the thread that calls run until
 * quit is called, keeping each poster's order, running delayed tasks after due ones, and letting
 * sync from another thread block for a result. SerialQueue runs tasks in order on its own worker,
 * runs a nested sync on itself in place, and on destruction drains tasks already due while
 * dropping delayed ones and releasing their captures.
 */
#include "Foundation/Concurrency/RealMainLoop.h"
#include "Foundation/Concurrency/SerialQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using fnd::RealMainLoop;
using fnd::SerialQueue;

TEST(RealMainLoop, RunsPostsFromOtherThreadsInOrderUntilQuit) {
    RealMainLoop loop;
    constexpr int kThreads = 3;
    constexpr int kPostsPerThread = 200;
    std::vector<std::vector<int>> seen(kThreads);
    bool allOnMain = true;
    // Touched only by tasks on the loop thread, so it needs no lock.
    int finishedThreads = 0;

    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            EXPECT_FALSE(loop.isCurrent());
            for (int i = 0; i < kPostsPerThread; ++i) {
                loop.async([&, t, i] {
                    allOnMain = allOnMain && loop.isOnMainThread();
                    seen[t].push_back(i);
                });
            }
            // Each poster's last task is queued after its 200 others, so when the third one runs,
            // every thread's posts have been handled.
            loop.async([&] {
                if (++finishedThreads == kThreads) {
                    loop.quit();
                }
            });
        });
    }
    loop.run();
    for (auto& poster : posters) {
        poster.join();
    }

    EXPECT_TRUE(allOnMain);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPostsPerThread));
        for (int i = 0; i < kPostsPerThread; ++i) {
            EXPECT_EQ(seen[t][i], i);  // one thread's posts keep their order
        }
    }
}

TEST(RealMainLoop, DelayedTaskRunsAfterImmediateOnesAndQuitFromAnotherThreadWakesIt) {
    RealMainLoop loop;
    std::vector<std::string> order;
    // Posted before the immediate task, yet it is expected to run after it, so due tasks take
    // precedence over delayed ones.
    loop.asyncAfter(0.02, [&] { order.push_back("delayed"); });
    loop.async([&] { order.push_back("immediate"); });
    std::promise<void> delayedRan;
    loop.asyncAfter(0.02, [&] { delayedRan.set_value(); });
    // A task far in the future keeps the loop waiting until the other thread quits it.
    loop.asyncAfter(3600, [&] { order.push_back("never"); });

    std::thread quitter([&] {
        // The quitter waits for the second delayed task, so both delayed tasks have run before the
        // one-hour task forces it to quit.
        delayedRan.get_future().wait();
        loop.quit();
    });
    loop.run();
    quitter.join();

    EXPECT_EQ(order, (std::vector<std::string>{"immediate", "delayed"}));
}

TEST(RealMainLoop, SyncFromAnotherThreadRunsOnTheLoop) {
    RealMainLoop loop;
    std::thread::id loopThread;
    std::thread client([&] {
        // sync blocks this client thread until the loop, running on the test's own thread, has run
        // the closure.
        const int value = loop.sync([&] {
            loopThread = std::this_thread::get_id();
            return 5;
        });
        EXPECT_EQ(value, 5);
        loop.async([&] { loop.quit(); });
    });
    loop.run();
    client.join();
    EXPECT_EQ(loopThread, std::this_thread::get_id());
}

TEST(RealMainLoop, QuitWhenIdleIsHarmlessAndRunCanBeRepeated) {
    RealMainLoop loop;
    // A quit with no run active; runs reaches 2 only if both posted tasks have run by the end of
    // the two rounds.
    loop.quit();
    int runs = 0;
    for (int round = 0; round < 2; ++round) {
        loop.async([&] {
            ++runs;
            loop.quit();
        });
        loop.run();
    }
    EXPECT_EQ(runs, 2);
}

TEST(SerialQueue, RunsAsyncTasksInOrderOnItsWorker) {
    std::vector<int> order;
    bool allOnWorker = true;
    std::promise<std::thread::id> worker;
    {
        SerialQueue queue("test.serial");
        EXPECT_EQ(queue.label(), "test.serial");
        EXPECT_FALSE(queue.isCurrent());
        queue.async([&] { worker.set_value(std::this_thread::get_id()); });
        for (int i = 0; i < 100; ++i) {
            queue.async([&, i] {
                allOnWorker = allOnWorker && queue.isCurrent();
                order.push_back(i);
            });
        }
        // sync waits behind the 100 earlier tasks on the same queue, so it sees all of them.
        EXPECT_EQ(queue.sync([&] { return static_cast<int>(order.size()); }), 100);
    }
    EXPECT_TRUE(allOnWorker);
    EXPECT_NE(worker.get_future().get(), std::this_thread::get_id());
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(order[i], i);
    }
}

TEST(SerialQueue, NestedSyncRunsInPlaceAndCrossQueueSyncWorks) {
    SerialQueue first("test.first");
    SerialQueue second("test.second");
    const std::string result = first.sync([&] {
        // Calling sync on the queue the task is already running on runs the closure in place
        // instead of waiting on itself.
        const std::string inner = first.sync([] { return std::string("inner"); });
        // A hop to another queue and back onto this one runs in place again.
        return inner + second.sync([&] { return std::string("+second"); });
    });
    EXPECT_EQ(result, "inner+second");
}

TEST(SerialQueue, DestructionDrainsDueTasksAndDropsDelayedOnes) {
    std::vector<std::string> ran;  // touched only by the worker until it has ended
    auto delayedCapture = std::make_shared<int>(0);
    std::weak_ptr<int> delayedWatch = delayedCapture;
    {
        SerialQueue queue("test.drain");
        for (int i = 0; i < 50; ++i) {
            queue.async([&, i] {
                ran.push_back("due" + std::to_string(i));
                if (i == 49) {
                    // Posted by the queue's own task for now: still runs during the drain.
                    queue.async([&] { ran.push_back("follow-up"); });
                    // Posted for later: dropped.
                    queue.asyncAfter(0.001, [&] { ran.push_back("too-late"); });
                }
            });
        }
        queue.asyncAfter(3600, [&, delayedCapture] { ran.push_back("delayed"); });
        // Resetting the local copy leaves the delayed closure as the only owner, so an expired
        // weak pointer proves the closure was destroyed.
        delayedCapture.reset();
    }
    // 50 due tasks plus the follow-up posted during the drain; the 1 ms and one-hour tasks never
    // run.
    ASSERT_EQ(ran.size(), 51u);
    EXPECT_EQ(ran.front(), "due0");
    EXPECT_EQ(ran[49], "due49");
    EXPECT_EQ(ran.back(), "follow-up");
    EXPECT_TRUE(delayedWatch.expired());  // the dropped task's captures are released
}

}  // namespace

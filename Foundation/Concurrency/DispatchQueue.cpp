/*
 * Builds the convenience scheduling calls on two virtual primitives, schedule() and isCurrent().
 * Each variant wraps its task in a WorkItem and takes its deadline from now(). performSync() posts
 * the task and blocks the caller on a local condition until the task has run.
 */
#include "Foundation/Concurrency/DispatchQueue.h"

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace fnd {

namespace {

// NaN compares false with everything, so it needs its own test; -0.5 and NaN both give 0.0.
double nonNegativeDelay(double delaySeconds) {
    return (std::isnan(delaySeconds) || delaySeconds < 0.0) ? 0.0 : delaySeconds;
}

}  // namespace

void DispatchQueue::async(Task task) {
    schedule(now(), WorkItem(std::move(task)));
}

void DispatchQueue::async(WorkItem item) {
    schedule(now(), std::move(item));
}

WorkItem DispatchQueue::asyncAfter(double delaySeconds, Task task) {
    WorkItem item(std::move(task));
    asyncAfter(delaySeconds, item);
    return item;
}

void DispatchQueue::asyncAfter(double delaySeconds, WorkItem item) {
    schedule(now().addingSeconds(nonNegativeDelay(delaySeconds)), std::move(item));
}

WorkItem DispatchQueue::asyncAt(HostTime deadline, Task task) {
    WorkItem item(std::move(task));
    schedule(deadline, item);
    return item;
}

void DispatchQueue::performSync(const Task& task) {
    // Waiting from the queue's own thread would deadlock, so the task runs in place instead.
    if (isCurrent()) {
        task();
        return;
    }
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    schedule(now(), WorkItem([&] {
                 task();
                 std::lock_guard lock(mutex);
                 done = true;
                 finished.notify_one();
             }));
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return done; });
}

}  // namespace fnd

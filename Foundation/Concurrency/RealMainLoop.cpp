/*
 * Runs the main queue on whichever thread calls run(). Tasks sit in a TaskSchedule guarded by one
 * mutex, and schedule() pushes a task and signals the condition. The loop pops each due task and
 * runs it unlocked; when nothing is due, it sleeps until the next deadline or a signal. quit()
 * only changes the run state, so pending tasks survive.
 */
#include "Foundation/Concurrency/RealMainLoop.h"

#include <utility>

namespace fnd {

RealMainLoop::RealMainLoop() : mainThread_(std::this_thread::get_id()) {}

RealMainLoop::~RealMainLoop() {
    // Pending tasks are dropped; their captures are released outside the lock.
    TaskSchedule dropped;
    {
        std::lock_guard lock(mutex_);
        std::swap(dropped, schedule_);
    }
}

HostTime RealMainLoop::now() const {
    return MonotonicHostClock::shared().now();
}

void RealMainLoop::schedule(HostTime deadline, WorkItem item) {
    {
        std::lock_guard lock(mutex_);
        schedule_.push(deadline, std::move(item));
    }
    wakeUp_.notify_one();
}

bool RealMainLoop::isCurrent() const {
    return std::this_thread::get_id() == mainThread_.load();
}

void RealMainLoop::run() {
    // Recorded again on every run, so isCurrent() follows the thread that is actually running the
    // loop.
    mainThread_.store(std::this_thread::get_id());
    std::unique_lock lock(mutex_);
    runState_ = RunState::running;
    while (runState_ == RunState::running) {
        if (std::optional<WorkItem> item = schedule_.popDue(now())) {
            // Unlocked while the task runs, so the task can schedule more work or call quit()
            // without deadlocking on mutex_.
            lock.unlock();
            item->perform();
            item.reset();  // release the captures before taking the lock again
            lock.lock();
            continue;
        }
        if (const std::optional<HostTime> deadline = schedule_.nextDeadline()) {
            wakeUp_.wait_until(lock, deadline->steadyTimePoint());
        } else {
            wakeUp_.wait(lock);
        }
    }
    runState_ = RunState::idle;
}

void RealMainLoop::quit() {
    {
        std::lock_guard lock(mutex_);
        if (runState_ != RunState::running) {
            return;
        }
        runState_ = RunState::quitting;
    }
    wakeUp_.notify_all();
}

}  // namespace fnd

/*
 * Runs scheduled work items synchronously against a clock that only advance() and runNext() move.
 * Every run path goes through runDueUntil(), which pops one due item at a time under the mutex and
 * performs it after releasing the lock.
 */
#include "Foundation/Concurrency/VirtualMainLoop.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace fnd {

VirtualMainLoop::VirtualMainLoop(HostTime start)
    : now_(start), mainThread_(std::this_thread::get_id()) {}

HostTime VirtualMainLoop::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void VirtualMainLoop::schedule(HostTime deadline, WorkItem item) {
    std::lock_guard lock(mutex_);
    schedule_.push(deadline, std::move(item));
}

bool VirtualMainLoop::isCurrent() const {
    return std::this_thread::get_id() == mainThread_;
}

void VirtualMainLoop::advance(double seconds) {
    // Example: with now at 10, advance(5) gives a limit of 15. Tasks due at 12 and 14 run seeing
    // now() as 12 and 14, and then the clock is left at 15.
    const double step = (std::isnan(seconds) || seconds < 0.0) ? 0.0 : seconds;
    const HostTime limit = now().addingSeconds(step);
    runDueUntil(limit);
    std::lock_guard lock(mutex_);
    now_ = std::max(now_, limit);
}

void VirtualMainLoop::runUntilIdle() {
    runDueUntil(now());
}

bool VirtualMainLoop::runNext() {
    const std::optional<HostTime> deadline = nextDeadline();
    if (!deadline) {
        return false;
    }
    // A pending deadline that is already in the past runs at the current time, so the clock never
    // moves backwards.
    runDueUntil(std::max(*deadline, now()));
    return true;
}

std::size_t VirtualMainLoop::pendingCount() const {
    std::lock_guard lock(mutex_);
    return schedule_.size();
}

std::optional<HostTime> VirtualMainLoop::nextDeadline() const {
    std::lock_guard lock(mutex_);
    return schedule_.nextDeadline();
}

void VirtualMainLoop::performSync(const Task& task) {
    task();
}

void VirtualMainLoop::runDueUntil(HostTime limit) {
    for (;;) {
        std::optional<WorkItem> item;
        {
            std::lock_guard lock(mutex_);
            const std::optional<HostTime> deadline = schedule_.nextDeadline();
            if (!deadline || *deadline > limit) {
                return;
            }
            // Each task sees now() equal to its deadline; time never runs backwards, so a task
            // scheduled in the past runs at the current time.
            now_ = std::max(now_, *deadline);
            item = schedule_.popDue(now_);
        }
        // The task is performed without the mutex, so it may call now() or schedule() on this
        // loop. popDue cannot come back empty here, because the deadline just checked is at or
        // before now_.
        item->perform();
    }
}

}  // namespace fnd

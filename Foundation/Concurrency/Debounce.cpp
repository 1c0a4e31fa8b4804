/*
 * Keeps the latest work item under a mutex; each call swaps in the new item, cancels the one it
 * replaced and schedules the new one after the fixed delay.
 */
#include "Foundation/Concurrency/Debounce.h"

#include <utility>

namespace fnd {

Debounce::Debounce(DispatchQueue& queue, double timeInterval)
    : queue_(queue), timeInterval_(timeInterval) {}

void Debounce::call(std::function<void()> action) {
    call(WorkItem(std::move(action)));
}

void Debounce::call(WorkItem workItem) {
    WorkItem previous;
    {
        std::lock_guard lock(mutex_);
        previous = std::exchange(dispatchWorkItem_, workItem);
    }
    // The swap happens under the lock, but the cancel happens after it is released, so no lock is
    // held while the old item is touched.
    previous.cancel();
    queue_.asyncAfter(timeInterval_, std::move(workItem));
}

void Debounce::cancel() {
    WorkItem previous;
    {
        std::lock_guard lock(mutex_);
        previous = std::exchange(dispatchWorkItem_, WorkItem());
    }
    previous.cancel();
}

WorkItem Debounce::dispatchWorkItem() const {
    std::lock_guard lock(mutex_);
    return dispatchWorkItem_;
}

}  // namespace fnd

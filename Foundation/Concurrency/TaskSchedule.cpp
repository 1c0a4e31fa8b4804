/*
 * Holds a queue's pending work in a min-heap ordered by deadline, then by push order. Cancelled
 * items are discarded only when they reach the top, so nextDeadline() and popDue() may shrink the
 * heap.
 */
#include "Foundation/Concurrency/TaskSchedule.h"

#include <utility>

namespace fnd {

void TaskSchedule::push(HostTime deadline, WorkItem item) {
    heap_.push(Entry{deadline, nextSequence_++, std::move(item)});
}

void TaskSchedule::dropCancelledFront() {
    while (!heap_.empty() && heap_.top().item.isCancelled()) {
        heap_.pop();
    }
}

std::optional<HostTime> TaskSchedule::nextDeadline() {
    dropCancelledFront();
    if (heap_.empty()) {
        return std::nullopt;
    }
    return heap_.top().deadline;
}

std::optional<WorkItem> TaskSchedule::popDue(HostTime now) {
    dropCancelledFront();
    if (heap_.empty() || heap_.top().deadline > now) {
        return std::nullopt;
    }
    // priority_queue::top() is const; the entry is copied (a WorkItem copy shares its state).
    WorkItem item = heap_.top().item;
    heap_.pop();
    return item;
}

void TaskSchedule::clear() {
    // priority_queue has no clear(). nextSequence_ keeps counting, which still orders later pushes
    // after earlier ones.
    heap_ = decltype(heap_)();
}

}  // namespace fnd

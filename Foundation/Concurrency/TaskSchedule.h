#pragma once

#include "Foundation/Concurrency/WorkItem.h"
#include "Foundation/Time/HostTime.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <queue>
#include <vector>

namespace fnd {

// The pending tasks of one queue ordered by (deadline, scheduling order): the bookkeeping the
// real and virtual loops share. Cancelled items are dropped when they reach the front.
//
// THREADING CONTRACT: not synchronised; the owning queue guards it with its own mutex.
class TaskSchedule {
public:
    void push(HostTime deadline, WorkItem item);
    // The earliest deadline of a task that is not cancelled, if any.
    std::optional<HostTime> nextDeadline();
    // Removes and returns the earliest task due at or before `now`.
    std::optional<WorkItem> popDue(HostTime now);
    // Removes everything.
    void clear();
    // Tasks held, cancelled ones included until they are dropped.
    std::size_t size() const { return heap_.size(); }
    bool empty() const { return heap_.empty(); }

private:
    struct Entry {
        HostTime deadline;
        std::uint64_t sequence = 0;
        WorkItem item;
    };
    struct Later {
        bool operator()(const Entry& a, const Entry& b) const {
            if (a.deadline != b.deadline) {
                return a.deadline > b.deadline;
            }
            return a.sequence > b.sequence;
        }
    };
    void dropCancelledFront();

    std::priority_queue<Entry, std::vector<Entry>, Later> heap_;
    std::uint64_t nextSequence_ = 0;
};

}  // namespace fnd

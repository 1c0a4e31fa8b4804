#pragma once

#include "Foundation/Concurrency/DispatchQueue.h"
#include "Foundation/Concurrency/WorkItem.h"

#include <functional>
#include <mutex>

namespace fnd {

// Runs the latest of a burst of calls once the burst has been quiet for `timeInterval`
// seconds: every call cancels the pending work item and schedules the new one on `queue` at
// now + timeInterval. At most one work item is pending.
//
// Destroying a Debounce does not cancel its pending work item: like a work item handed to a
// queue, it still runs (a short-lived Debounce can hand over a final report and go away).
// Owners that must stop it call cancel(). Cancelling is final for a work item, as everywhere:
// handing the pending item itself to call() again cancels it.
//
// THREADING CONTRACT: call() and cancel() may be called from any thread; the work runs on
// `queue`, which must outlive the pending work item.
class Debounce {
public:
    Debounce(DispatchQueue& queue, double timeInterval);

    void call(std::function<void()> action);
    void call(WorkItem workItem);
    // Cancels the pending work item, if any.
    void cancel();

    double timeInterval() const { return timeInterval_; }
    DispatchQueue& queue() const { return queue_; }
    WorkItem dispatchWorkItem() const;

private:
    DispatchQueue& queue_;
    const double timeInterval_;
    mutable std::mutex mutex_;
    WorkItem dispatchWorkItem_;
};

}  // namespace fnd

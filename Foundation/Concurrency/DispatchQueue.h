#pragma once

#include "Foundation/Concurrency/WorkItem.h"
#include "Foundation/Time/HostClock.h"
#include "Foundation/Time/HostTime.h"

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace fnd {

// Something that runs tasks one at a time in deadline order: the main loop (real or virtual)
// and the serial queues all implement it. Tasks with the same deadline run in the order they
// were scheduled; async(task) schedules at now(), so tasks posted from one thread run in
// posting order. A delay that is negative or NaN counts as zero.
//
// The queue must outlive every task and WorkItem scheduled on it that may still run.
//
// THREADING CONTRACT: every method may be called from any thread, including from a task
// running on this queue. Tasks of one queue never run concurrently with each other.
class DispatchQueue : public HostClock {
public:
    using Task = std::function<void()>;

    // Runs `item` on the queue at `deadline` (at once when it is due) unless it is cancelled
    // first.
    virtual void schedule(HostTime deadline, WorkItem item) = 0;
    // True when the calling thread is the one running this queue's tasks right now (for the
    // main loop: the main thread).
    virtual bool isCurrent() const = 0;

    void async(Task task);
    void async(WorkItem item);
    WorkItem asyncAfter(double delaySeconds, Task task);
    void asyncAfter(double delaySeconds, WorkItem item);
    WorkItem asyncAt(HostTime deadline, Task task);

    // Runs `fn` on the queue and waits for it, returning its result. Called from a task of this
    // queue it runs `fn` at once, in place, so a nested sync never deadlocks.
    template <class F>
    auto sync(F&& fn) -> std::invoke_result_t<F&> {
        using Result = std::invoke_result_t<F&>;
        if constexpr (std::is_void_v<Result>) {
            performSync(Task([&fn] { fn(); }));
        } else {
            std::optional<Result> result;
            performSync(Task([&fn, &result] { result.emplace(fn()); }));
            return std::move(*result);
        }
    }

protected:
    // Runs `task` on the queue and blocks until it has run. The default posts it and waits on a
    // condition; implementations whose tasks run on the caller's thread override it.
    virtual void performSync(const Task& task);
};

}  // namespace fnd

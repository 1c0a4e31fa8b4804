#pragma once

#include "Foundation/Concurrency/DispatchQueue.h"

#include <functional>
#include <memory>

namespace fnd {

// Calls `tick` on `queue` every `intervalSeconds`, first one interval after construction.
// Ticks are due at start + n × interval; when the queue falls behind, the missed ticks are
// skipped, not run in a burst. The timer stops when cancelled or destroyed. An interval that
// is not positive (or NaN) is raised to one millisecond.
//
// THREADING CONTRACT: construct, cancel and destroy from any thread; `tick` runs on `queue`.
// After cancel() returns no new tick starts. Called from a thread other than the queue's,
// cancel() (and the destructor) waits for a tick in progress to finish, so the tick must not
// wait on that thread; called on the queue (from a tick too) it returns at once. The queue
// must outlive the timer.
class RepeatingTimer {
public:
    using Tick = std::function<void()>;

    RepeatingTimer(DispatchQueue& queue, double intervalSeconds, Tick tick);
    ~RepeatingTimer();
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    void cancel();
    bool isCancelled() const;
    double intervalSeconds() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace fnd

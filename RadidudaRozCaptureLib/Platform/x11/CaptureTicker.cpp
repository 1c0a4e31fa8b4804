/*
 * Runs the ticker's thread: a loop that waits under the mutex until the next deadline or a stop
 * request, calls onTick without the lock, and advances the deadline by whole intervals.
 */
#include "RadidudaRozCaptureLib/Platform/x11/CaptureTicker.h"

#include "Foundation/Time/HostClock.h"

namespace rrc {

CaptureTicker::CaptureTicker(std::int64_t intervalNanoseconds, Tick onTick)
    : intervalNs_(intervalNanoseconds), onTick_(std::move(onTick)) {}

CaptureTicker::~CaptureTicker() {
    stop();
}

void CaptureTicker::start() {
    const std::lock_guard lock(mutex_);
    // A start while running or stopping is ignored.
    if (state_ != State::idle) {
        return;
    }
    state_ = State::running;
    thread_ = std::thread([this] { run(); });
}

void CaptureTicker::stop() {
    {
        const std::lock_guard lock(mutex_);
        if (state_ != State::running) {
            return;
        }
        state_ = State::stopping;
    }
    // Joining happens outside the lock because run() needs it to see the stop; setting idle
    // afterwards lets start() run again.
    wakeUp_.notify_all();
    thread_.join();
    const std::lock_guard lock(mutex_);
    state_ = State::idle;
}

std::int64_t CaptureTicker::skippedTicks() const {
    const std::lock_guard lock(mutex_);
    return skippedTicks_;
}

void CaptureTicker::run() {
    const fnd::HostClock& clock = fnd::MonotonicHostClock::shared();
    // The first deadline is now, so the first tick fires at once.
    fnd::HostTime deadline = clock.now();
    while (true) {
        {
            std::unique_lock lock(mutex_);
            // steady_clock is CLOCK_MONOTONIC: the wait is against the absolute deadline.
            wakeUp_.wait_until(lock, deadline.steadyTimePoint(),
                               [this] { return state_ == State::stopping; });
            if (state_ == State::stopping) {
                return;
            }
        }
        // Called without the lock so stop() can mark stopping meanwhile and then wait in join for
        // this tick.
        onTick_(deadline);
        deadline = deadline.addingNanoseconds(intervalNs_);
        const fnd::HostTime now = clock.now();
        if (deadline < now) {
            const std::int64_t behind = now.nanoseconds() - deadline.nanoseconds();
            // With a 10 ms interval and a tick ending at 35 ms: next deadline 10, 25 behind, 3
            // missed, so the next tick is at 40 and 10, 20 and 30 count as skipped.
            const std::int64_t missed = behind / intervalNs_ + 1;
            deadline = deadline.addingNanoseconds(missed * intervalNs_);
            const std::lock_guard lock(mutex_);
            skippedTicks_ += missed;
        }
    }
}

}  // namespace rrc

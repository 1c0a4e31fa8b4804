#include "Foundation/Concurrency/RepeatingTimer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <utility>

namespace fnd {

namespace {

constexpr std::int64_t kMinimumIntervalNs = 1'000'000;

std::int64_t intervalNanoseconds(double intervalSeconds) {
    if (std::isnan(intervalSeconds) || intervalSeconds * 1e9 < kMinimumIntervalNs) {
        return kMinimumIntervalNs;
    }
    return HostTime::fromSeconds(intervalSeconds).nanoseconds();
}

}  // namespace

// Tick deadlines are computed in whole nanoseconds from the start, so they never drift and
// never repeat because of floating-point rounding.
struct RepeatingTimer::State : std::enable_shared_from_this<State> {
    State(DispatchQueue& q, std::int64_t interval, Tick t)
        : queue(q), intervalNs(interval), tick(std::move(t)), start(q.now()) {}

    DispatchQueue& queue;
    const std::int64_t intervalNs;
    const Tick tick;
    const HostTime start;

    // Held while a tick runs, so that cancel() from another thread can wait for it.
    std::mutex runMutex;
    mutable std::mutex mutex;
    bool cancelled = false;
    std::int64_t tickIndex = 0;
    WorkItem pending;

    void scheduleTick(std::int64_t index) {
        std::weak_ptr<State> weak = weak_from_this();
        WorkItem item([weak] {
            if (auto self = weak.lock()) {
                self->fire();
            }
        });
        {
            std::lock_guard lock(mutex);
            if (cancelled) {
                return;
            }
            tickIndex = index;
            pending = item;
        }
        queue.schedule(start.addingNanoseconds(index * intervalNs), item);
    }

    void fire() {
        std::int64_t index = 0;
        {
            std::lock_guard runLock(runMutex);
            {
                std::lock_guard lock(mutex);
                if (cancelled) {
                    return;
                }
                index = tickIndex;
            }
            tick();
        }
        // Skip every tick whose time has already passed.
        const std::int64_t elapsedNs = queue.now().nanoseconds() - start.nanoseconds();
        const std::int64_t nextIndex = std::max(index + 1, elapsedNs / intervalNs + 1);
        scheduleTick(nextIndex);
    }

    void cancel() {
        WorkItem item;
        {
            std::lock_guard lock(mutex);
            cancelled = true;
            item = std::move(pending);
        }
        item.cancel();
        if (!queue.isCurrent()) {
            // Wait for a tick in progress on the queue; after this none starts.
            std::lock_guard runLock(runMutex);
        }
    }
};

RepeatingTimer::RepeatingTimer(DispatchQueue& queue, double intervalSeconds, Tick tick)
    : state_(
          std::make_shared<State>(queue, intervalNanoseconds(intervalSeconds), std::move(tick))) {
    state_->scheduleTick(1);
}

RepeatingTimer::~RepeatingTimer() {
    state_->cancel();
}

void RepeatingTimer::cancel() {
    state_->cancel();
}

bool RepeatingTimer::isCancelled() const {
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

double RepeatingTimer::intervalSeconds() const {
    return static_cast<double>(state_->intervalNs) / 1e9;
}

}  // namespace fnd

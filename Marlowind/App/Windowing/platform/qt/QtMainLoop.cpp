#include "Marlowind/App/Windowing/platform/qt/QtMainLoop.h"

#include "Foundation/Time/HostClock.h"

#include <QMetaObject>

#include <chrono>
#include <cmath>
#include <optional>
#include <utility>

namespace mw {

QtMainLoop::QtMainLoop() : guiThread_(std::this_thread::get_id()) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &receiver_, [this] { drain(); });
}

QtMainLoop::~QtMainLoop() {
    dropPendingTasks();
}

void QtMainLoop::dropPendingTasks() {
    // The captures are released outside the lock: releasing one may post another task.
    fnd::TaskSchedule dropped;
    {
        std::lock_guard lock(mutex_);
        std::swap(dropped, schedule_);
    }
    timer_.stop();
}

fnd::HostTime QtMainLoop::now() const {
    return fnd::MonotonicHostClock::shared().now();
}

void QtMainLoop::schedule(fnd::HostTime deadline, fnd::WorkItem item) {
    {
        std::lock_guard lock(mutex_);
        schedule_.push(deadline, std::move(item));
    }
    requestDrain();
}

bool QtMainLoop::isCurrent() const {
    return std::this_thread::get_id() == guiThread_;
}

void QtMainLoop::requestDrain() {
    if (drainRequested_.exchange(true)) {
        return;
    }
    QMetaObject::invokeMethod(
        &receiver_, [this] { drain(); }, Qt::QueuedConnection);
}

void QtMainLoop::drain() {
    drainRequested_.store(false);
    // Only the tasks due when the drain began run now: a task that keeps posting new work
    // lets Qt's own events (input, painting) in between.
    const fnd::HostTime drainTime = now();
    std::size_t budget = 0;
    {
        std::lock_guard lock(mutex_);
        budget = schedule_.size();
    }
    for (; budget > 0; --budget) {
        std::optional<fnd::WorkItem> item;
        {
            std::lock_guard lock(mutex_);
            item = schedule_.popDue(drainTime);
        }
        if (!item) {
            break;
        }
        item->perform();
    }
    std::optional<fnd::HostTime> next;
    {
        std::lock_guard lock(mutex_);
        next = schedule_.nextDeadline();
    }
    if (!next) {
        timer_.stop();
        return;
    }
    const double delaySeconds = next->secondsSince(now());
    if (delaySeconds <= 0.0) {
        requestDrain();
        return;
    }
    // Rounded up: a timer that fires a little early would find nothing due and spin.
    timer_.start(static_cast<int>(std::ceil(delaySeconds * 1000.0)));
}

}  // namespace mw

#include "Foundation/Concurrency/SerialQueue.h"

#include <utility>

namespace fnd {

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {
    worker_ = std::thread([this] { workerLoop(); });
    workerId_ = worker_.get_id();
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        runState_ = RunState::draining;
    }
    wakeUp_.notify_all();
    worker_.join();
    TaskSchedule dropped;
    {
        std::lock_guard lock(mutex_);
        runState_ = RunState::stopped;
        std::swap(dropped, schedule_);
    }
}

HostTime SerialQueue::now() const {
    return MonotonicHostClock::shared().now();
}

void SerialQueue::schedule(HostTime deadline, WorkItem item) {
    {
        std::lock_guard lock(mutex_);
        switch (runState_) {
            case RunState::running:
                break;
            case RunState::draining:
                // Only the queue's own tasks may still add work, and only for now: the drain
                // ends once nothing is due.
                if (!isCurrent() || deadline > now()) {
                    return;
                }
                break;
            case RunState::stopped:
                return;
        }
        schedule_.push(deadline, std::move(item));
    }
    wakeUp_.notify_one();
}

bool SerialQueue::isCurrent() const {
    return std::this_thread::get_id() == workerId_;
}

void SerialQueue::performSync(const Task& task) {
    if (isCurrent()) {
        task();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable finished;
    bool done = false;
    WorkItem item([&] {
        task();
        std::lock_guard doneLock(doneMutex);
        done = true;
        finished.notify_one();
    });
    {
        std::lock_guard lock(mutex_);
        if (runState_ == RunState::stopped) {
            // Nobody will ever run it: run it here rather than wait forever.
            item = WorkItem();
        } else {
            // Accepted while draining too: the drain runs everything due, and the caller,
            // blocked here, cannot keep the drain alive by posting more.
            schedule_.push(now(), item);
        }
    }
    if (item.isEmpty()) {
        task();
        return;
    }
    wakeUp_.notify_one();
    std::unique_lock doneLock(doneMutex);
    finished.wait(doneLock, [&] { return done; });
}

void SerialQueue::workerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (std::optional<WorkItem> item = schedule_.popDue(now())) {
            lock.unlock();
            item->perform();
            item.reset();  // release the captures before taking the lock again
            lock.lock();
            continue;
        }
        if (runState_ != RunState::running) {
            return;  // draining and nothing is due: delayed tasks are dropped
        }
        if (const std::optional<HostTime> deadline = schedule_.nextDeadline()) {
            wakeUp_.wait_until(lock, deadline->steadyTimePoint());
        } else {
            wakeUp_.wait(lock);
        }
    }
}

}  // namespace fnd

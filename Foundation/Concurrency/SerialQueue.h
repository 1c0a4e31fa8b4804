#pragma once

#include "Foundation/Concurrency/DispatchQueue.h"
#include "Foundation/Concurrency/TaskSchedule.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace fnd {

// A named serial queue with its own worker thread and the monotonic clock (for example
// "ScreenRecorder.VideoSampleBufferQueue", "AudioRecorderQueue" or the upload queue).
//
// sync() from a task of this queue runs in place (no deadlock); from any other thread it waits
// until the worker has run it.
//
// Destruction: tasks already due (everything posted with async) still run, including what they
// post for immediate execution; delayed tasks not yet due are dropped. The destructor returns
// once the worker thread has ended. Other threads' scheduling after destruction started is
// ignored; a sync() from another thread during the drain still runs on the worker, and once the
// worker has ended sync() runs the task on the calling thread so that nobody waits forever.
//
// THREADING CONTRACT: every method may be called from any thread; tasks run one at a time on
// the worker thread. Do not destroy the queue from one of its own tasks.
class SerialQueue final : public DispatchQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue() override;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }

    HostTime now() const override;
    void schedule(HostTime deadline, WorkItem item) override;
    bool isCurrent() const override;

protected:
    void performSync(const Task& task) override;

private:
    enum class RunState { running, draining, stopped };
    void workerLoop();

    const std::string label_;
    mutable std::mutex mutex_;
    std::condition_variable wakeUp_;
    TaskSchedule schedule_;
    RunState runState_ = RunState::running;
    std::thread worker_;
    // Kept apart from worker_ so isCurrent() stays valid while the destructor joins.
    std::thread::id workerId_;
};

}  // namespace fnd

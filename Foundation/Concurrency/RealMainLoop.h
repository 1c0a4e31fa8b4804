#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Concurrency/TaskSchedule.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace fnd {

// The main loop on a real thread and the monotonic clock. The thread that calls run() is the
// main thread; until the first run() it is the thread that constructed the loop. run() returns
// after quit(); tasks still pending stay scheduled for the next run().
//
// THREADING CONTRACT: schedule/async/asyncAfter/quit may be called from any thread; run() from
// one thread at a time. sync() from another thread blocks until the loop runs the task, so it
// waits for as long as the loop is not running.
class RealMainLoop final : public MainLoop {
public:
    RealMainLoop();
    ~RealMainLoop() override;
    RealMainLoop(const RealMainLoop&) = delete;
    RealMainLoop& operator=(const RealMainLoop&) = delete;

    HostTime now() const override;
    void schedule(HostTime deadline, WorkItem item) override;
    bool isCurrent() const override;

    // Runs tasks as they fall due until quit() is called.
    void run();
    // Makes run() return after the task in progress; harmless when not running.
    void quit();

private:
    enum class RunState { idle, running, quitting };

    mutable std::mutex mutex_;
    std::condition_variable wakeUp_;
    TaskSchedule schedule_;
    RunState runState_ = RunState::idle;
    std::atomic<std::thread::id> mainThread_;
};

}  // namespace fnd

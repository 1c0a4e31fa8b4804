#pragma once

#include "Foundation/Time/HostTime.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace rrc {

// The capture thread of one stream: calls `onTick` at absolute monotonic deadlines
// start + n * interval. A tick that runs late does not shift the later ones; deadlines that
// passed while a tick ran are skipped (counted in skippedTicks()), so the stream never bursts
// to catch up.
//
// THREADING CONTRACT: start() and stop() from one controlling thread; onTick runs on the
// ticker's own thread. stop() waits for the tick in progress and ends the thread; no tick
// runs after it returns.
class CaptureTicker {
public:
    using Tick = std::function<void(fnd::HostTime deadline)>;

    CaptureTicker(std::int64_t intervalNanoseconds, Tick onTick);
    ~CaptureTicker();
    CaptureTicker(const CaptureTicker&) = delete;
    CaptureTicker& operator=(const CaptureTicker&) = delete;

    void start();
    void stop();

    std::int64_t skippedTicks() const;

private:
    enum class State { idle, running, stopping };
    void run();

    const std::int64_t intervalNs_;
    const Tick onTick_;
    mutable std::mutex mutex_;
    std::condition_variable wakeUp_;
    State state_ = State::idle;
    std::int64_t skippedTicks_ = 0;
    std::thread thread_;
};

}  // namespace rrc

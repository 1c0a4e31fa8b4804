#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Concurrency/TaskSchedule.h"

#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>

namespace fnd {

// The main loop on a virtual clock, for tests. Time starts at zero and moves only in
// advance(); tasks run on the thread that calls advance() or runUntilIdle(), in deadline order
// (ties in scheduling order), with now() equal to each task's deadline while it runs. Nothing
// ever sleeps. The loop is also the HostClock of the code under test.
//
// THREADING CONTRACT: scheduling and now() may be called from any thread; advance() and
// runUntilIdle() from the test's thread, which counts as the main thread (isCurrent() is true
// there, also outside a task, so code asserting it is on the main thread can be called
// directly from the test). sync() runs the task at once on the calling thread.
class VirtualMainLoop final : public MainLoop {
public:
    explicit VirtualMainLoop(HostTime start = HostTime());
    VirtualMainLoop(const VirtualMainLoop&) = delete;
    VirtualMainLoop& operator=(const VirtualMainLoop&) = delete;

    HostTime now() const override;
    void schedule(HostTime deadline, WorkItem item) override;
    bool isCurrent() const override;

    // Runs every task due by now + seconds, including tasks those tasks schedule within that
    // window, then leaves the clock at now + seconds. Negative or NaN counts as zero.
    void advance(double seconds);
    // Runs every task due now, including tasks they post for now; the clock does not move.
    void runUntilIdle();
    // Moves the clock to the next pending deadline and runs what is due there; false when
    // nothing is pending.
    bool runNext();
    // Tasks scheduled and not yet run or dropped (cancelled ones may still be counted).
    std::size_t pendingCount() const;
    std::optional<HostTime> nextDeadline() const;

protected:
    void performSync(const Task& task) override;

private:
    void runDueUntil(HostTime limit);

    mutable std::mutex mutex_;
    mutable TaskSchedule schedule_;
    HostTime now_;
    std::thread::id mainThread_;
};

}  // namespace fnd

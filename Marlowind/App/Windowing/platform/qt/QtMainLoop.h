#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Concurrency/TaskSchedule.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <thread>

namespace mw {

// The main loop of the tray application: tasks, timers and completions posted from any thread
// run on the GUI thread between Qt's own events, so view models and widgets share one thread.
// Due tasks are run from a queued call on Qt's event dispatcher; the next deadline arms one
// precise single-shot QTimer. QApplication::exec() runs it; there is no run() of its own.
//
// Must be created on the GUI thread after the QCoreApplication; the application must outlive
// it.
//
// THREADING CONTRACT: schedule/async/asyncAfter may be called from any thread; tasks run on
// the thread that created the loop. sync() from another thread blocks until the GUI thread
// runs the task.
class QtMainLoop final : public fnd::MainLoop {
public:
    QtMainLoop();
    ~QtMainLoop() override;
    QtMainLoop(const QtMainLoop&) = delete;
    QtMainLoop& operator=(const QtMainLoop&) = delete;

    // Drops every pending task (their captures are released at once), so what they hold goes
    // before the objects the loop outlives. For the end of the application.
    void dropPendingTasks();

    fnd::HostTime now() const override;
    void schedule(fnd::HostTime deadline, fnd::WorkItem item) override;
    bool isCurrent() const override;

private:
    // Asks the GUI thread to run what is due (once, however many threads ask).
    void requestDrain();
    // GUI thread: runs the tasks due now, then arms the timer for the next deadline.
    void drain();

    QObject receiver_;
    QTimer timer_;
    std::mutex mutex_;
    fnd::TaskSchedule schedule_;
    std::atomic<bool> drainRequested_{false};
    std::thread::id guiThread_;
};

}  // namespace mw

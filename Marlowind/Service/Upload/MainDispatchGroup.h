#pragma once

#include <functional>
#include <memory>

#include "Foundation/Concurrency/MainLoop.h"

namespace mw {

// A count of pieces of work under way on the main loop with one task to run, posted to the
// main loop, once the count is back at zero after notify() (at once when it already is).
//
// THREADING CONTRACT: main thread only; the main loop must outlive the group's pending task.
class MainDispatchGroup {
public:
    explicit MainDispatchGroup(fnd::MainLoop& mainLoop) : mainLoop_(mainLoop) {}

    void enter() { ++count_; }
    void leave();
    void notify(std::function<void()> task);
    // Drops the task that has not been posted yet (its captures may refer back to the group's
    // owner, and it will never run when its owner is torn down).
    void cancel() { task_ = nullptr; }

private:
    void postIfEmpty();

    fnd::MainLoop& mainLoop_;
    int count_ = 0;
    std::function<void()> task_;
};

}  // namespace mw

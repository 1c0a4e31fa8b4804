#pragma once

#include <functional>
#include <memory>

namespace fnd {

// A block of work that can be cancelled before it runs: the handle a queue returns from
// asyncAfter and that Debounce keeps. Copies share one state, so cancelling any copy cancels
// the scheduled one. A default-constructed WorkItem is empty: performing it does nothing.
//
// THREADING CONTRACT: cancel() and isCancelled() may be called from any thread. Cancelling
// stops a run that has not started; it does not interrupt a run in progress. perform() is
// called by the queue that runs the item.
class WorkItem {
public:
    using Task = std::function<void()>;

    WorkItem() = default;
    explicit WorkItem(Task task);

    void cancel() const;
    bool isCancelled() const;
    // Runs the task unless cancelled (or empty).
    void perform() const;
    bool isEmpty() const { return state_ == nullptr; }

    // True when both handles refer to the same work.
    friend bool operator==(const WorkItem& a, const WorkItem& b) { return a.state_ == b.state_; }

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace fnd

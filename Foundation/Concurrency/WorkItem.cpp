#include "Foundation/Concurrency/WorkItem.h"

#include <mutex>
#include <utility>

namespace fnd {

// The task is held through a shared pointer so that perform() can run it outside the lock
// while cancel() drops the item's reference at once: whatever the task captured is released
// as soon as the item is cancelled, not when a far-off deadline finally discards it.
struct WorkItem::State {
    std::mutex mutex;
    std::shared_ptr<const Task> task;
    bool cancelled = false;
};

WorkItem::WorkItem(Task task) : state_(std::make_shared<State>()) {
    state_->task = std::make_shared<const Task>(std::move(task));
}

void WorkItem::cancel() const {
    if (!state_) {
        return;
    }
    std::shared_ptr<const Task> released;
    {
        std::lock_guard lock(state_->mutex);
        state_->cancelled = true;
        released = std::move(state_->task);
    }
    // `released` goes out of scope here, outside the lock, in case the captures' destructors
    // touch this item again.
}

bool WorkItem::isCancelled() const {
    if (!state_) {
        return false;
    }
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

void WorkItem::perform() const {
    if (!state_) {
        return;
    }
    std::shared_ptr<const Task> task;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->cancelled) {
            return;
        }
        task = state_->task;
    }
    if (task && *task) {
        (*task)();
    }
}

}  // namespace fnd

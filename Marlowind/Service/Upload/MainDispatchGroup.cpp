/*
 * Counts work entered and left, and posts the one pending task to the main loop once the count is
 * zero. leave never takes the count below zero, and std::exchange clears the task as it posts it,
 * so each notify posts at most once.
 */
#include "Marlowind/Service/Upload/MainDispatchGroup.h"

#include <utility>

namespace mw {

void MainDispatchGroup::leave() {
    if (count_ > 0) {
        --count_;
    }
    postIfEmpty();
}

void MainDispatchGroup::notify(std::function<void()> task) {
    task_ = std::move(task);
    postIfEmpty();
}

void MainDispatchGroup::postIfEmpty() {
    if (count_ == 0 && task_) {
        mainLoop_.async(std::exchange(task_, nullptr));
    }
}

}  // namespace mw

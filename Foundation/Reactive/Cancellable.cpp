#include "Foundation/Reactive/Cancellable.h"

#include <utility>

namespace fnd {

Cancellable::Cancellable(std::function<void()> onCancel) : onCancel_(std::move(onCancel)) {}

Cancellable::~Cancellable() {
    cancel();
}

Cancellable::Cancellable(Cancellable&& other) noexcept
    : onCancel_(std::exchange(other.onCancel_, nullptr)) {}

Cancellable& Cancellable::operator=(Cancellable&& other) noexcept {
    if (this != &other) {
        cancel();
        onCancel_ = std::exchange(other.onCancel_, nullptr);
    }
    return *this;
}

void Cancellable::cancel() {
    // Cleared before the call, so a cancel reached again from inside it does nothing.
    if (auto onCancel = std::exchange(onCancel_, nullptr)) {
        onCancel();
    }
}

void Cancellable::store(std::vector<Cancellable>& set) && {
    set.push_back(std::move(*this));
}

}  // namespace fnd

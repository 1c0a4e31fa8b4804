/*
 * Shares one cancel flag and hook among handle copies; an empty handle ignores cancel and reports
 * not cancelled.
 */
#include "Marlowind/Service/Http/RequestHandle.h"

#include <atomic>
#include <utility>

namespace mw {

struct RequestHandle::State {
    std::atomic<bool> cancelled{false};
    std::function<void()> onCancel;
};

RequestHandle RequestHandle::make(std::function<void()> onCancel) {
    auto state = std::make_shared<State>();
    state->onCancel = std::move(onCancel);
    return RequestHandle(std::move(state));
}

void RequestHandle::cancel() const {
    // exchange returns the earlier value, so only the first cancel from any copy runs onCancel.
    if (state_ == nullptr || state_->cancelled.exchange(true)) {
        return;
    }
    if (state_->onCancel) {
        state_->onCancel();
    }
}

bool RequestHandle::isCancelled() const {
    return state_ != nullptr && state_->cancelled.load();
}

}  // namespace mw

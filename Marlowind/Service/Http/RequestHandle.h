#pragma once

#include <functional>
#include <memory>

namespace mw {

// The caller's hold on a request in flight. cancel() makes sure its response and progress
// handlers are never called (a transfer under way is aborted); copies share one state.
// A default-constructed handle refers to nothing.
//
// THREADING CONTRACT: every method may be called from any thread.
class RequestHandle {
public:
    RequestHandle() = default;
    // `onCancel` runs once, on the thread that first cancels, to wake the transport.
    static RequestHandle make(std::function<void()> onCancel = {});

    void cancel() const;
    bool isCancelled() const;
    bool isEmpty() const { return state_ == nullptr; }

private:
    struct State;
    explicit RequestHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::shared_ptr<State> state_;
};

}  // namespace mw

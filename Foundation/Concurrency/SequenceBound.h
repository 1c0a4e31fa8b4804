#pragma once

#include "Foundation/Concurrency/DispatchQueue.h"

#include <functional>
#include <memory>
#include <utility>

namespace fnd {

// Owns an object that lives on one queue: it is made there, every call reaches it there, and
// it is destroyed there, so that an object whose state belongs to its queue can be held and
// used from any thread without a lock. A call from the queue's own tasks runs in place.
//
// THREADING CONTRACT: the owner itself may be used from any thread, one at a time; the queue
// must outlive it. Tasks posted with async() run before the object is destroyed (the queue is
// serial and destruction is a task after them).
template <class T>
class SequenceBound {
public:
    SequenceBound(DispatchQueue& queue, const std::function<std::unique_ptr<T>()>& make)
        : queue_(queue) {
        queue_.sync([&] { object_ = make(); });
    }
    ~SequenceBound() {
        queue_.sync([this] { object_.reset(); });
    }
    SequenceBound(const SequenceBound&) = delete;
    SequenceBound& operator=(const SequenceBound&) = delete;

    // Runs `call` with the object on its queue and waits for the result.
    template <class F>
    auto sync(F&& call) const {
        return queue_.sync([&] { return call(*object_); });
    }
    // Runs `call` with the object on its queue later.
    void async(std::function<void(T&)> call) {
        queue_.async([object = object_.get(), call = std::move(call)] { call(*object); });
    }

    DispatchQueue& queue() const { return queue_; }

private:
    DispatchQueue& queue_;
    std::unique_ptr<T> object_;
};

}  // namespace fnd

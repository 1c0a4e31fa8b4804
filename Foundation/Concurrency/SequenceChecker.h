#pragma once

#include "Foundation/Concurrency/DispatchQueue.h"

#include <cstdio>
#include <cstdlib>

namespace fnd {

// States which queue an object belongs to and checks it: in a debug build a call on any other
// thread aborts with the name of the call, instead of racing with the queue's own tasks. A
// release build checks nothing.
//
// THREADING CONTRACT: check() may be called from any thread (that is its point); the queue
// must outlive the checker.
class SequenceChecker {
public:
    explicit SequenceChecker(const DispatchQueue& queue) : queue_(queue) {}

    const DispatchQueue& queue() const { return queue_; }
    bool isOnSequence() const { return queue_.isCurrent(); }

    // `what` names the call in the message.
    void check([[maybe_unused]] const char* what) const {
#ifndef NDEBUG
        if (!queue_.isCurrent()) {
            std::fprintf(stderr, "%s called off its queue\n", what);
            std::abort();
        }
#endif
    }

private:
    const DispatchQueue& queue_;
};

}  // namespace fnd

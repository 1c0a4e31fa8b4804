#pragma once

#include "Foundation/Reactive/Cancellable.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace fnd {

// The receivers of one subject. Delivery walks a snapshot of the list taken under the lock and
// calls each receiver outside it, so a receiver may subscribe, cancel (itself or others) and
// send again from inside a delivery:
// - a receiver cancelled during a delivery is not called for the rest of it;
// - a receiver added during a delivery gets the next value, not the current one.
// A receiver already being called on another thread when its token is cancelled may finish;
// deliver onto the owner's queue (Publisher::receiveOn) to rule that out.
//
// THREADING CONTRACT: every method may be called from any thread.
template <class T>
class SubscriberList : public std::enable_shared_from_this<SubscriberList<T>> {
public:
    using Receiver = std::function<void(const T&)>;

    Cancellable add(Receiver receiver) {
        auto slot = std::make_shared<Slot>(std::move(receiver));
        {
            std::lock_guard lock(mutex_);
            slots_.push_back(slot);
        }
        std::weak_ptr<SubscriberList> weakList = this->shared_from_this();
        std::weak_ptr<Slot> weakSlot = slot;
        return Cancellable([weakList, weakSlot] {
            if (auto s = weakSlot.lock()) {
                s->active.store(false);
            }
            if (auto list = weakList.lock()) {
                list->remove(weakSlot);
            }
        });
    }

    void deliver(const T& value) const {
        std::vector<std::shared_ptr<Slot>> snapshot;
        {
            std::lock_guard lock(mutex_);
            snapshot = slots_;
        }
        for (const auto& slot : snapshot) {
            if (slot->active.load()) {
                slot->receive(value);
            }
        }
    }

    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return slots_.size();
    }

private:
    struct Slot {
        explicit Slot(Receiver r) : receive(std::move(r)) {}
        const Receiver receive;
        std::atomic<bool> active{true};
    };

    void remove(const std::weak_ptr<Slot>& weakSlot) {
        std::shared_ptr<Slot> removed;  // released outside the lock
        std::lock_guard lock(mutex_);
        const auto slot = weakSlot.lock();
        const auto it = std::find(slots_.begin(), slots_.end(), slot);
        if (slot && it != slots_.end()) {
            removed = std::move(*it);
            slots_.erase(it);
        }
    }

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Slot>> slots_;
};

}  // namespace fnd

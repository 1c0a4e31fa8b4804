#pragma once

#include "Foundation/Reactive/Cancellable.h"
#include "Foundation/Reactive/Publisher.h"
#include "Foundation/Reactive/SubscriberList.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace fnd {

// A value with a change stream: what view models expose as published properties. A new
// subscriber receives the current value at once, then every value sent. send() stores the
// value first and then delivers it, so a receiver that reads value() sees the new one.
//
// THREADING CONTRACT: value(), send() and sink() may be called from any thread and from inside
// a delivery (see SubscriberList). Values sent from several threads at once reach a receiver in
// no defined order (a subscription made while another thread sends may see that value before
// its initial one); value() is always the last one stored.
template <class T>
class CurrentValueSubject {
public:
    using Receiver = typename SubscriberList<T>::Receiver;

    explicit CurrentValueSubject(T initial) : core_(std::make_shared<Core>(std::move(initial))) {}
    CurrentValueSubject(const CurrentValueSubject&) = delete;
    CurrentValueSubject& operator=(const CurrentValueSubject&) = delete;

    T value() const { return core_->value(); }

    void send(T value) const {
        T delivered = value;
        {
            std::lock_guard lock(core_->mutex);
            core_->current = std::move(value);
        }
        core_->receivers->deliver(delivered);
    }

    [[nodiscard]] Cancellable sink(Receiver receiver) const {
        return Core::subscribe(core_, std::move(receiver));
    }

    Publisher<T> publisher() const {
        auto core = core_;
        return Publisher<T>(
            [core](Receiver receiver) { return Core::subscribe(core, std::move(receiver)); });
    }

    std::size_t subscriberCount() const { return core_->receivers->count(); }

private:
    struct Core {
        explicit Core(T initial) : current(std::move(initial)) {}

        T value() const {
            std::lock_guard lock(mutex);
            return current;
        }

        // The receiver joins the list under the same lock that send() stores under, so it
        // misses no value stored after the one it starts with.
        static Cancellable subscribe(const std::shared_ptr<Core>& core, Receiver receiver) {
            std::optional<T> initial;
            Cancellable token;
            {
                std::lock_guard lock(core->mutex);
                initial = core->current;
                token = core->receivers->add(receiver);
            }
            receiver(*initial);
            return token;
        }

        mutable std::mutex mutex;
        T current;
        std::shared_ptr<SubscriberList<T>> receivers = std::make_shared<SubscriberList<T>>();
    };

    std::shared_ptr<Core> core_;
};

}  // namespace fnd

#pragma once

#include "Foundation/Reactive/Cancellable.h"
#include "Foundation/Reactive/Publisher.h"
#include "Foundation/Reactive/SubscriberList.h"

#include <cstddef>
#include <memory>

namespace fnd {

// Hands every value sent to the receivers subscribed at that moment; keeps no value. Delivery
// is synchronous, on the sending thread (use publisher().receiveOn(queue) to move it).
// Subscriptions outlive nothing: destroying the subject ends the stream, and tokens of a
// destroyed subject may still be dropped safely.
//
// THREADING CONTRACT: send() and sink() may be called from any thread and from inside a
// delivery (see SubscriberList for the rules); values sent from several threads at once reach
// a receiver in no defined order, and may reach it concurrently.
template <class T>
class PassthroughSubject {
public:
    using Receiver = typename SubscriberList<T>::Receiver;

    PassthroughSubject() : receivers_(std::make_shared<SubscriberList<T>>()) {}
    PassthroughSubject(const PassthroughSubject&) = delete;
    PassthroughSubject& operator=(const PassthroughSubject&) = delete;

    void send(const T& value) const { receivers_->deliver(value); }

    [[nodiscard]] Cancellable sink(Receiver receiver) const {
        return receivers_->add(std::move(receiver));
    }

    // The subject as a stream for the operators. It keeps the receiver list alive, not the
    // subject: values are sent only while the subject exists.
    Publisher<T> publisher() const {
        auto receivers = receivers_;
        return Publisher<T>(
            [receivers](Receiver receiver) { return receivers->add(std::move(receiver)); });
    }

    std::size_t subscriberCount() const { return receivers_->count(); }

private:
    std::shared_ptr<SubscriberList<T>> receivers_;
};

}  // namespace fnd

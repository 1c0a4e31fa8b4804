#pragma once

#include "Foundation/Concurrency/Debounce.h"
#include "Foundation/Concurrency/DispatchQueue.h"
#include "Foundation/Reactive/Cancellable.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace fnd {

// A stream of values that can be subscribed to: what a subject hands out, and what the timing
// operators return. Each sink() makes an independent subscription; it lasts until its token
// is dropped. Streams never fail and never complete.
//
// Operators (each returns a new publisher and leaves this one unchanged):
// - receiveOn(queue): every value is delivered by a task on `queue`, in order;
// - debounce(seconds, queue): a value is delivered on `queue` once `seconds` passed without a
//   newer one; only the last of a burst arrives;
// - throttle(seconds, queue, latest): at most one value per `seconds`, on `queue`. The first
//   value goes out at once; values arriving within the interval after a delivery are held and
//   the latest (or, with latest = false, the first) of them goes out when the interval ends;
// - delay(seconds, queue): every value is delivered on `queue` `seconds` later, in order;
// - map(f): delivers f(value) on the thread that delivered the value.
// Values in flight on a queue when the token is dropped are not delivered, provided the token
// is dropped on that queue (a delivery already running on another thread may finish).
//
// THREADING CONTRACT: a publisher is an immutable value; sink() may be called from any thread.
// The queues handed to the operators must outlive the subscriptions made through them.
template <class T>
class Publisher {
public:
    using Receiver = std::function<void(const T&)>;
    using Subscribe = std::function<Cancellable(Receiver)>;

    explicit Publisher(Subscribe subscribe) : subscribe_(std::move(subscribe)) {}

    [[nodiscard]] Cancellable sink(Receiver receiver) const {
        return subscribe_(std::move(receiver));
    }

    Publisher<T> receiveOn(DispatchQueue& queue) const {
        return delivering(
            &queue, [](DispatchQueue* q, WorkItem delivery) { q->async(std::move(delivery)); });
    }

    Publisher<T> delay(double seconds, DispatchQueue& queue) const {
        return delivering(&queue, [seconds](DispatchQueue* q, WorkItem delivery) {
            q->asyncAfter(seconds, std::move(delivery));
        });
    }

    Publisher<T> debounce(double seconds, DispatchQueue& queue) const {
        Subscribe upstream = subscribe_;
        DispatchQueue* q = &queue;
        return Publisher<T>([upstream, q, seconds](Receiver downstream) {
            auto link = std::make_shared<Link>(std::move(downstream));
            auto debounce = std::make_shared<Debounce>(*q, seconds);
            auto token = std::make_shared<Cancellable>(upstream(
                [link, debounce](const T& value) { debounce->call(link->delivery(value)); }));
            return Cancellable([link, debounce, token] {
                link->alive.store(false);
                token->cancel();
                debounce->cancel();
            });
        });
    }

    Publisher<T> throttle(double seconds, DispatchQueue& queue, bool latest = true) const {
        Subscribe upstream = subscribe_;
        DispatchQueue* q = &queue;
        return Publisher<T>([upstream, q, seconds, latest](Receiver downstream) {
            auto link = std::make_shared<Link>(std::move(downstream));
            auto gate = std::make_shared<ThrottleGate>();
            auto token = std::make_shared<Cancellable>(
                upstream([link, gate, q, seconds, latest](const T& value) {
                    gate->receive(value, link, *q, seconds, latest);
                }));
            return Cancellable([link, token] {
                link->alive.store(false);
                token->cancel();
            });
        });
    }

    template <class F, class U = std::decay_t<std::invoke_result_t<F&, const T&>>>
    Publisher<U> map(F transform) const {
        Subscribe upstream = subscribe_;
        return Publisher<U>([upstream, transform](std::function<void(const U&)> downstream) {
            return upstream(
                [transform, downstream](const T& value) { downstream(transform(value)); });
        });
    }

private:
    // The downstream end of one subscription through a queue: deliveries check `alive` on the
    // queue, so dropping the token there stops every value still in flight.
    struct Link : std::enable_shared_from_this<Link> {
        explicit Link(Receiver r) : receiver(std::move(r)) {}
        Receiver receiver;
        std::atomic<bool> alive{true};

        WorkItem delivery(const T& value) {
            return WorkItem([self = this->shared_from_this(), value] {
                if (self->alive.load()) {
                    self->receiver(value);
                }
            });
        }
    };

    // Throttle bookkeeping of one subscription.
    struct ThrottleGate : std::enable_shared_from_this<ThrottleGate> {
        std::mutex mutex;
        std::optional<HostTime> lastDelivery;
        std::optional<T> held;
        bool flushScheduled = false;

        void receive(const T& value, const std::shared_ptr<Link>& link, DispatchQueue& q,
                     double seconds, bool latest) {
            std::unique_lock lock(mutex);
            if (flushScheduled) {
                if (latest || !held) {
                    held = value;
                }
                return;
            }
            const HostTime now = q.now();
            if (!lastDelivery || now >= lastDelivery->addingSeconds(seconds)) {
                lastDelivery = now;
                lock.unlock();
                q.async(link->delivery(value));
                return;
            }
            held = value;
            flushScheduled = true;
            const HostTime deadline = lastDelivery->addingSeconds(seconds);
            lock.unlock();
            DispatchQueue* queue = &q;
            q.asyncAt(deadline, [self = this->shared_from_this(), link, queue] {
                self->flush(link, *queue);
            });
        }

        void flush(const std::shared_ptr<Link>& link, DispatchQueue& q) {
            std::optional<T> value;
            {
                std::lock_guard lock(mutex);
                value = std::exchange(held, std::nullopt);
                flushScheduled = false;
                lastDelivery = q.now();
            }
            if (value && link->alive.load()) {
                link->receiver(*value);
            }
        }
    };

    template <class Schedule>
    Publisher<T> delivering(DispatchQueue* q, Schedule schedule) const {
        Subscribe upstream = subscribe_;
        return Publisher<T>([upstream, q, schedule](Receiver downstream) {
            auto link = std::make_shared<Link>(std::move(downstream));
            auto token = std::make_shared<Cancellable>(upstream(
                [link, q, schedule](const T& value) { schedule(q, link->delivery(value)); }));
            return Cancellable([link, token] {
                link->alive.store(false);
                token->cancel();
            });
        });
    }

    Subscribe subscribe_;
};

}  // namespace fnd

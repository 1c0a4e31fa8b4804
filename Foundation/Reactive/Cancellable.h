#pragma once

#include <functional>
#include <vector>

namespace fnd {

// The token of one subscription: the subscription ends when the token is cancelled, replaced
// or dropped. Owners keep their tokens in a member (or a CancellableSet) and so end their
// subscriptions by simply going away. A default-constructed token holds nothing.
//
// THREADING CONTRACT: one token is used by one thread at a time; different tokens may be
// cancelled from any thread, also from inside a delivery of the subscription they end. See the
// subjects for what a cancel guarantees about deliveries in flight.
class Cancellable {
public:
    Cancellable() = default;
    explicit Cancellable(std::function<void()> onCancel);
    ~Cancellable();
    Cancellable(Cancellable&& other) noexcept;
    // Ends the subscription held so far, then takes over the other one.
    Cancellable& operator=(Cancellable&& other) noexcept;
    Cancellable(const Cancellable&) = delete;
    Cancellable& operator=(const Cancellable&) = delete;

    // Ends the subscription; calling it again does nothing.
    void cancel();
    // True until cancelled (false for an empty token).
    bool isActive() const { return static_cast<bool>(onCancel_); }
    // Moves the token into `set`, where it lives as long as the set does.
    void store(std::vector<Cancellable>& set) &&;

private:
    std::function<void()> onCancel_;
};

// A bag of tokens, like a view model's "cancellables".
using CancellableSet = std::vector<Cancellable>;

}  // namespace fnd

#pragma once

#include "RadidudaRozCaptureLib/Accessibility/AXError.h"

#include <cassert>
#include <optional>
#include <utility>
#include <variant>

namespace rrc {

// A value or the code of the accessibility failure that prevented it.
//
// THREADING CONTRACT: plain value.
template <class T>
class AXResult {
public:
    AXResult(T value) : state_(std::move(value)) {}  // NOLINT: implicit like a returned value
    static AXResult failure(AXError error) { return AXResult(error, 0); }

    bool hasValue() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return hasValue(); }
    const T& value() const& { return std::get<T>(state_); }
    T&& value() && { return std::get<T>(std::move(state_)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }
    // success when a value is held.
    AXError error() const { return hasValue() ? AXError::success : std::get<AXError>(state_); }

private:
    AXResult(AXError error, int) : state_(error) {}
    std::variant<T, AXError> state_;
};

}  // namespace rrc

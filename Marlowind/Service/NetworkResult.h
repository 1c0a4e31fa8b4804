#pragma once

#include <variant>

#include "Marlowind/Service/NetworkError.h"

namespace mw {

// The outcome of one service request: the expected value or the one error that describes the
// failure.
template <class T>
using NetworkResult = std::variant<T, NetworkError>;

template <class T>
bool isSuccess(const NetworkResult<T>& result) {
    return std::holds_alternative<T>(result);
}

}  // namespace mw

#pragma once

#include <string>

namespace mw {

// Every way a service request can fail, in a fixed order. There is no custom message: logs use
// `defaultDescription`, the generic text every error type of the system gets.
//
// THREADING CONTRACT: plain value; no shared state.
enum class NetworkError {
    decode,        // a successful answer whose body does not decode into the expected type
    invalidUrl,    // the request address cannot be formed
    noResponse,    // the transport produced no HTTP response
    noData,        // a successful answer without a body where one was expected
    unauthorised,  // status 401, 402 or 403
    unexpected,    // any other non-2xx status; also every failed chunk upload
    unknown,       // the transport failed (no connection, time-out, cancelled, ...)
};

// "The operation couldn’t be completed. (Marlowind.NetworkError error N.)" with N the case's
// position, counted from 0.
std::string defaultDescription(NetworkError error);

}  // namespace mw

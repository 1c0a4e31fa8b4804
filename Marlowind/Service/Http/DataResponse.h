#pragma once

#include <optional>
#include <string>

namespace mw {

// The status line of an answer that arrived.
//
// THREADING CONTRACT: plain value; no shared state.
struct HttpUrlResponse {
    int statusCode = 0;
};

// What the transport hands back for one request, as it came: the answer if one arrived, its
// body if it had one, and the transport's failure (no connection, time-out, TLS, ...) if it
// reported one. The response mapping decides what they mean.
//
// THREADING CONTRACT: plain value; no shared state.
struct DataResponse {
    std::optional<HttpUrlResponse> response;
    std::optional<std::string> data;
    std::optional<std::string> error;
};

}  // namespace mw

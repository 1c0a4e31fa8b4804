#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mws {

// The calls a fault can be scripted for.
enum class FaultEndpoint { me, logout, workspaces, createRecording, upload, login, editor, update };

// One scripted fault of a fault plan: which requests it hits and what is answered instead of,
// or on top of, the normal answer.
//
// THREADING CONTRACT: plain value; no shared state.
struct FaultRule {
    enum class Apply { instead, after };
    enum class Body { unchanged, empty, malformed, missingField, text };

    FaultEndpoint endpoint = FaultEndpoint::me;
    std::optional<std::int64_t> chunk;    // upload only: first byte / 8 MiB
    std::optional<std::string> filename;  // upload only
    int skip = 0;                         // let this many matching requests through first
    std::optional<int> times;             // fire at most this often; always when absent
    Apply apply = Apply::instead;
    std::optional<int> status;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> range;  // sets "Range"
    Body body = Body::unchanged;
    std::string bodyText;  // Body::text
    std::string field;     // Body::missingField
    std::optional<std::size_t> dropAfterBytes;
    std::optional<int> stallMs;
};

// What a request tells the fault plan about itself.
struct FaultRequest {
    FaultEndpoint endpoint = FaultEndpoint::me;
    std::optional<std::int64_t> chunk;
    std::optional<std::string> filename;
};

}  // namespace mws

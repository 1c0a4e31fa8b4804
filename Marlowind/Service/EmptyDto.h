#pragma once

namespace mw {

// The success value of a request whose answer body is not read.
//
// THREADING CONTRACT: empty value; no state.
struct EmptyDto {
    bool operator==(const EmptyDto&) const = default;
};

}  // namespace mw

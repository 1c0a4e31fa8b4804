#pragma once

#include <cstddef>
#include <string_view>

namespace fnd {

// Whether two secrets (tokens, states) are equal, compared without stopping at the first
// difference, so the time taken tells nothing about how much of a guess was right.
//
// THREADING CONTRACT: pure function; callable from any thread.
inline bool secretsEqual(std::string_view left, std::string_view right) {
    if (left.size() != right.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t index = 0; index < left.size(); ++index) {
        difference |= static_cast<unsigned char>(left[index] ^ right[index]);
    }
    return difference == 0;
}

}  // namespace fnd

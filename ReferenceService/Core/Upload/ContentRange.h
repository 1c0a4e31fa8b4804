#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace mws {

// A parsed "Content-Range" request header: "bytes S-E/T" (bytes S to E inclusive of a file of T
// bytes) or "bytes */T" (no bytes; asks how much is held, and completes a zero-byte file).
//
// THREADING CONTRACT: plain value; no shared state.
struct ContentRange {
    struct Span {
        std::uint64_t first = 0;
        std::uint64_t last = 0;  // inclusive
        std::uint64_t length() const { return last - first + 1; }
    };

    std::optional<Span> span;  // absent for "bytes */T"
    std::uint64_t totalBytes = 0;

    // Strict parse: decimal digits only, first <= last, no blanks besides the one after
    // "bytes"; absent for anything else.
    static std::optional<ContentRange> parse(std::string_view header);
};

}  // namespace mws

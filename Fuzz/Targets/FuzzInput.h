#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace fuzz {

// The fuzzer's bytes, taken apart front to back: small numbers for choices, then text.
//
// THREADING CONTRACT: one fuzzer thread.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size)
        : text_(reinterpret_cast<const char*>(data), size) {}

    std::uint64_t number() {
        std::uint64_t value = 0;
        const std::size_t take = std::min<std::size_t>(8, text_.size());
        std::memcpy(&value, text_.data(), take);
        text_.remove_prefix(take);
        return value;
    }
    // Text up to the next NUL byte (or the end).
    std::string_view part() {
        const std::size_t end = text_.find('\0');
        const std::string_view taken = text_.substr(0, end);
        text_.remove_prefix(end == std::string_view::npos ? text_.size() : end + 1);
        return taken;
    }
    std::string_view rest() const { return text_; }

private:
    std::string_view text_;
};

// Stops the fuzzer with a crash it reports: a rule the code promises was broken.
inline void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

}  // namespace fuzz

#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace mw::test {

// `count` bytes of reproducible noise for upload files: the same seed gives the same bytes.
//
// THREADING CONTRACT: stateless; callable from any thread.
inline std::string randomBytes(std::int64_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(static_cast<std::size_t>(count), '\0');
    for (auto& byte : bytes) {
        byte = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

}  // namespace mw::test

#pragma once

#include <cstddef>
#include <string_view>

namespace mws {

// The file names the service stores files under: one plain name, never a path.
//
// THREADING CONTRACT: pure functions; callable from any thread.
class FileNameRules {
public:
    static constexpr std::size_t maxBytes = 255;

    // False for "", ".", "..", names longer than 255 bytes, and names with "/", "\", NUL or any
    // other control character.
    static bool isPlainFileName(std::string_view name);
};

}  // namespace mws

#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace mws {

// SHA-256 digests as lower-case hex.
//
// THREADING CONTRACT: stateless; callable from any thread.
class Sha256 {
public:
    static std::string hex(std::string_view data);
    // Digest of a file read in blocks (never whole into memory); throws std::runtime_error when
    // the file cannot be read.
    static std::string hexOfFile(const std::filesystem::path& path);
    // The raw 32-byte digest.
    static std::string raw(std::string_view data);
};

}  // namespace mws

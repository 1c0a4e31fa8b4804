#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace mws {

// Unguessable identifiers from OpenSSL's CSPRNG.
//
// THREADING CONTRACT: stateless; callable from any thread.
class TokenGenerator {
public:
    // 256 random bits, base64url without padding (43 characters): session ids, upload tokens.
    static std::string secretToken();
    // 128 random bits as 32 lower-case hex digits: the uids of users, workspaces, recordings.
    static std::string uid();
    // `count` random bytes; throws std::runtime_error when the generator fails.
    static std::string randomBytes(std::size_t count);
    static std::string base64Url(const std::string& bytes);
    // The bytes of a base64url text without padding; absent for any other character.
    static std::optional<std::string> fromBase64Url(const std::string& text);
};

}  // namespace mws

#pragma once

#include <string>

namespace mws {

// Passwords are kept as "pbkdf2-sha256$<iterations>$<salt>$<hash>" (salt and hash base64url),
// so that the iteration count can grow without breaking stored users.
//
// THREADING CONTRACT: stateless; callable from any thread.
class PasswordHasher {
public:
    static constexpr int defaultIterations = 100000;

    static std::string hash(const std::string& password, int iterations = defaultIterations);
    // Constant-time comparison; false for a malformed stored value.
    static bool verify(const std::string& password, const std::string& stored);
};

}  // namespace mws

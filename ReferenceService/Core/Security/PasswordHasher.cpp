/*
 * Hashes passwords with PBKDF2-HMAC-SHA256 over a fresh 16-byte salt and writes the iteration
 * count, salt and derived key into the stored text itself, so verify needs nothing but that
 * string. verify splits the text, checks each field, derives again with the stored salt and count,
 * and compares the base64url texts.
 */
#include "ReferenceService/Core/Security/PasswordHasher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <charconv>
#include <optional>
#include <stdexcept>
#include <vector>

#include "ReferenceService/Core/Security/TokenGenerator.h"

namespace mws {
namespace {

constexpr const char* scheme = "pbkdf2-sha256";
constexpr size_t hashBytes = 32;

std::string derive(const std::string& password, const std::string& salt, int iterations) {
    // 32 bytes, one SHA-256 output.
    std::string key(hashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(key.size()),
                          reinterpret_cast<unsigned char*>(key.data())) != 1) {
        throw std::runtime_error("PBKDF2 failed");
    }
    return key;
}

// Empty fields are kept: "a$$b" gives "a", "", "b", and text without a separator gives one part,
// so the field count in verify catches an extra or missing '$'.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

}  // namespace

std::string PasswordHasher::hash(const std::string& password, int iterations) {
    // 16 salt bytes become 22 base64url characters, and the 32-byte key becomes 43 (10 groups of 3
    // bytes give 40, plus 3 for the last 2 bytes).
    std::string salt = TokenGenerator::randomBytes(16);
    return std::string(scheme) + "$" + std::to_string(iterations) + "$" +
           TokenGenerator::base64Url(salt) + "$" +
           TokenGenerator::base64Url(derive(password, salt, iterations));
}

bool PasswordHasher::verify(const std::string& password, const std::string& stored) {
    std::vector<std::string> parts = split(stored, '$');
    if (parts.size() != 4 || parts[0] != scheme) {
        return false;
    }
    int iterations = 0;
    auto [end, error] =
        std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
    // The count must be all digits and lie between 1 and 10,000,000, which bounds the work a
    // stored value can demand.
    if (error != std::errc() || end != parts[1].data() + parts[1].size() || iterations < 1 ||
        iterations > 10000000) {
        return false;
    }
    std::optional<std::string> salt = TokenGenerator::fromBase64Url(parts[2]);
    if (!salt) {
        return false;
    }
    // The length check comes first because CRYPTO_memcmp reads expected.size() bytes from both
    // texts; its running time does not depend on where they differ.
    std::string expected = TokenGenerator::base64Url(derive(password, *salt, iterations));
    return expected.size() == parts[3].size() &&
           CRYPTO_memcmp(expected.data(), parts[3].data(), expected.size()) == 0;
}

}  // namespace mws

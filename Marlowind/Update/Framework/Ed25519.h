#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mw {

// Ed25519 signatures over whole files (libsodium), with keys and signatures as standard
// base64 text: what a release is signed with and what the updater checks before it opens an
// archive.
//
// THREADING CONTRACT: stateless; safe from any thread.
class Ed25519 {
public:
    using PublicKey = std::array<std::uint8_t, 32>;

    struct KeyPair {
        std::string publicKeyBase64;
        std::string secretKeyBase64;  // the 64-byte secret key (seed and public key)
    };

    static KeyPair generateKeyPair();
    static std::optional<PublicKey> decodePublicKey(std::string_view base64);
    // The signature of the file's bytes, base64; absent when the file cannot be read or the
    // key is not a secret key.
    static std::optional<std::string> signFile(const std::filesystem::path& file,
                                               std::string_view secretKeyBase64);
    // True only when `signatureBase64` is a valid signature of the file's exact bytes by `key`.
    static bool verifyFile(const std::filesystem::path& file, const PublicKey& key,
                           std::string_view signatureBase64);
};

}  // namespace mw

#pragma once

#include <filesystem>
#include <string>

namespace mws {

// What a maker needs to publish a release: a key pair for signing, and the signature line of a
// release archive for its feed item.
//
// THREADING CONTRACT: stateless; safe from any thread.
class ReleaseSigning {
public:
    // Writes a new secret key (base64, one line) to `secretKeyFile`, private (0600), refusing to
    // replace an existing file; returns the public key (base64) to build into the application.
    // Throws std::runtime_error.
    static std::string generateKey(const std::filesystem::path& secretKeyFile);

    // The enclosure attributes of the archive's feed item:
    //   mw:edSignature="BASE64" length="BYTES"
    // Throws std::runtime_error when the key or the archive cannot be read.
    static std::string signatureLine(const std::filesystem::path& secretKeyFile,
                                     const std::filesystem::path& archive);
};

}  // namespace mws

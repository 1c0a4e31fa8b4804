#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mws {

// Where the development TLS material of one data folder lives.
struct TlsFiles {
    std::filesystem::path caCertificate;  // what clients trust
    std::filesystem::path caKey;
    std::filesystem::path serverCertificate;
    std::filesystem::path serverKey;
};

// The local certificate authority of a data folder and the server certificate it signs.
// The first start creates both (EC P-256 keys, mode 0600); later starts reuse them and only
// issue a new server certificate when it is missing, not signed by the CA, expires within 30
// days or does not name every configured host.
//
// THREADING CONTRACT: stateless; callers must not run two ensure() on one folder at once.
class DevCertificateAuthority {
public:
    // `hostNames`: DNS names or IP addresses the server certificate must cover.
    // Throws std::runtime_error when the material cannot be made or written.
    static TlsFiles ensure(const std::filesystem::path& tlsDirectory,
                           const std::vector<std::string>& hostNames);

    // The base64 SHA-256 of a certificate's SubjectPublicKeyInfo (what Chromium's
    // --ignore-certificate-errors-spki-list takes to trust exactly that key).
    static std::string spkiSha256Base64(const std::filesystem::path& certificatePem);
};

}  // namespace mws

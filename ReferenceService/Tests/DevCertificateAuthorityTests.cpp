/*
 * Exercises DevCertificateAuthority::ensure, which creates or reuses a CA and a server certificate
 * under a folder for a list of hosts, along with its SPKI pin helper. Each test works in a fresh
 * temporary folder. Helpers load the PEM certificates and verify the server certificate against
 * the CA file alone with OpenSSL, so a passing check means the CA signed it and its names cover
 * the host. The pin is compared with the one the openssl command line computes.
 */
#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "ReferenceService/Core/Tls/DevCertificateAuthority.h"
#include "ReferenceService/Core/Tls/OpenSslHandles.h"
#include "ReferenceService/Tests/Support/ChildProcess.h"
#include "ReferenceService/Tests/Support/TempDirectory.h"

namespace mws {
namespace {

// Reads a whole file as bytes, so certificates can be compared for byte-identical reuse.
std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Reads the first PEM certificate in the file into a handle that frees it.
X509Handle load(const std::filesystem::path& path) {
    BioHandle bio(BIO_new_file(path.c_str(), "r"));
    return X509Handle(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

// Verifies the server certificate against the CA file alone, for the given host name.
bool verifies(const TlsFiles& files, const std::string& host) {
    X509Handle ca = load(files.caCertificate);
    X509Handle server = load(files.serverCertificate);
    std::unique_ptr<X509_STORE, OpenSslFree<X509_STORE, X509_STORE_free>> store(X509_STORE_new());
    // The CA is the only trust anchor, and no system roots are loaded.
    X509_STORE_add_cert(store.get(), ca.get());
    std::unique_ptr<X509_STORE_CTX, OpenSslFree<X509_STORE_CTX, X509_STORE_CTX_free>> context(
        X509_STORE_CTX_new());
    X509_STORE_CTX_init(context.get(), store.get(), server.get(), nullptr);
    X509_VERIFY_PARAM* parameters = X509_STORE_CTX_get0_param(context.get());
    // The SSL server purpose makes the check also require that the certificate is allowed for TLS
    // server use.
    X509_VERIFY_PARAM_set_purpose(parameters, X509_PURPOSE_SSL_SERVER);
    if (host.find_first_not_of("0123456789.:") == std::string::npos) {
        X509_VERIFY_PARAM_set1_ip_asc(parameters, host.c_str());
    } else {
        X509_VERIFY_PARAM_set1_host(parameters, host.c_str(), host.size());
    }
    // X509_verify_cert returns 1 only on success, so 0 and negative results both count as failure.
    return X509_verify_cert(context.get()) == 1;
}

const std::vector<std::string> hosts = {"localhost", "127.0.0.1", "::1"};

TEST(DevCertificateAuthorityTests, FirstStartMakesACaAndAServerCertificateForTheHosts) {
    test::TempDirectory folder;
    TlsFiles files = DevCertificateAuthority::ensure(folder.path() / "tls", hosts);
    for (const std::string& host : hosts) {
        EXPECT_TRUE(verifies(files, host)) << host;
    }
    // A name outside the list must fail, which shows the check does not accept any host.
    EXPECT_FALSE(verifies(files, "example.com"));
    struct stat info {};
    ASSERT_EQ(stat(files.caKey.c_str(), &info), 0);
    // Private keys must be readable and writable by the owner alone, and the mask drops the file
    // type bits.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(files.serverKey.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(DevCertificateAuthorityTests, LaterStartsReuseEverything) {
    test::TempDirectory folder;
    TlsFiles first = DevCertificateAuthority::ensure(folder.path() / "tls", hosts);
    std::string ca = contentsOf(first.caCertificate);
    std::string server = contentsOf(first.serverCertificate);
    // A second call with the same folder and hosts must leave both certificates byte for byte the
    // same.
    TlsFiles second = DevCertificateAuthority::ensure(folder.path() / "tls", hosts);
    EXPECT_EQ(contentsOf(second.caCertificate), ca);
    EXPECT_EQ(contentsOf(second.serverCertificate), server);
}

TEST(DevCertificateAuthorityTests, ANewHostNameRenewsOnlyTheServerCertificate) {
    test::TempDirectory folder;
    TlsFiles first = DevCertificateAuthority::ensure(folder.path() / "tls", hosts);
    std::string ca = contentsOf(first.caCertificate);
    std::string server = contentsOf(first.serverCertificate);
    std::vector<std::string> more = hosts;
    more.push_back("recorder.test");
    TlsFiles second = DevCertificateAuthority::ensure(folder.path() / "tls", more);
    EXPECT_EQ(contentsOf(second.caCertificate), ca);
    // Changing the host list reissues the server certificate under the same CA.
    EXPECT_NE(contentsOf(second.serverCertificate), server);
    EXPECT_TRUE(verifies(second, "recorder.test"));
}

TEST(DevCertificateAuthorityTests, ABrokenCaKeyMakesANewCaAndServerCertificate) {
    test::TempDirectory folder;
    TlsFiles first = DevCertificateAuthority::ensure(folder.path() / "tls", hosts);
    std::string ca = contentsOf(first.caCertificate);
    // The temporary stream truncates the CA key and writes text that is not a key. It closes at
    // the end of the statement, before ensure runs again.
    std::ofstream(first.caKey, std::ios::trunc) << "garbage";
    TlsFiles second = DevCertificateAuthority::ensure(folder.path() / "tls", hosts);
    EXPECT_NE(contentsOf(second.caCertificate), ca);
    EXPECT_TRUE(verifies(second, "localhost"));
}

// The pin a browser is given: the SHA-256 of the certificate's DER SubjectPublicKeyInfo in
// base64, here worked out by the openssl command line, as a browser's documentation shows.
std::string spkiDigestByTheOpensslCommand(const std::filesystem::path& certificate) {
    // The path goes in as $1, with "sh" as $0, so the quoted "$1" passes it to the shell unchanged
    // whatever characters it holds. The pipeline extracts the public key, converts it to DER,
    // hashes it with SHA-256 and base64-encodes the 32 raw bytes.
    const auto result = test::ChildProcess::run(
        {"sh", "-c",
         "openssl x509 -in \"$1\" -pubkey -noout | openssl pkey -pubin -outform der | "
         "openssl dgst -sha256 -binary | openssl enc -base64",
         "sh", certificate.string()});
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    std::string digest = result.standardOutput;
    // The base64 step ends its output with a newline, which is stripped so the result compares
    // with the in-process value.
    while (!digest.empty() && digest.back() == '\n') {
        digest.pop_back();
    }
    return digest;
}

TEST(DevCertificateAuthorityTests, SpkiHashIsTheBase64OfA32ByteDigest) {
    test::TempDirectory folder;
    TlsFiles files = DevCertificateAuthority::ensure(folder.path() / "tls", hosts);
    std::string spki = DevCertificateAuthority::spkiSha256Base64(files.serverCertificate);
    // 32 bytes encode as 11 base64 groups of 4 characters, 44 in all. Since 32 = 3 × 10 + 2, the
    // last group ends with one '=' of padding.
    EXPECT_EQ(spki.size(), 44u);
    EXPECT_EQ(spki.back(), '=');
    EXPECT_EQ(spki, spkiDigestByTheOpensslCommand(files.serverCertificate));
    const std::string caSpki = DevCertificateAuthority::spkiSha256Base64(files.caCertificate);
    EXPECT_EQ(caSpki, spkiDigestByTheOpensslCommand(files.caCertificate));
    // The CA and the server use different key pairs, so their pins differ.
    EXPECT_NE(spki, caSpki);
}

}  // namespace
}  // namespace mws

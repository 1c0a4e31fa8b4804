/*
 * Keeps a local certificate authority and a server certificate signed by it as PEM files in one
 * directory. ensure reads whatever files exist and regenerates the CA when its certificate or key
 * cannot be read or the two do not match. It reissues the server certificate whenever the CA was
 * regenerated or the existing one fails isServerCertificateUsable. Keys are EC P-256, signatures
 * use SHA-256, and each file is written through a temporary file and a rename. spkiSha256Base64
 * separately derives the base64 SHA-256 of a certificate's public key.
 */
#include "ReferenceService/Core/Tls/DevCertificateAuthority.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <stdexcept>

#include "ReferenceService/Core/Security/Sha256.h"
#include "ReferenceService/Core/Tls/OpenSslHandles.h"

namespace mws {
namespace {

// Seconds per day (86400), used to turn day counts into offsets for X509_gmtime_adj and std::time.
constexpr long daysToSeconds = 24L * 60 * 60;
constexpr long caLifetimeDays = 3650;
// Below the 398 days browsers accept for a server certificate.
constexpr long serverLifetimeDays = 397;
// A server certificate with fewer than 30 days left is reissued (see isServerCertificateUsable).
constexpr long renewBeforeDays = 30;

// Every failure is thrown as std::runtime_error with a common prefix, so callers can tell where it
// came from.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("development TLS: " + what);
}

EvpKey generateKey() {
    EvpKey key(EVP_EC_gen("P-256"));
    if (!key) {
        fail("cannot generate an EC P-256 key");
    }
    return key;
}

bool isIpAddress(const std::string& host) {
    unsigned char buffer[16];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
           inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// Builds an extension from OpenSSL's configuration-string syntax. The context names the issuer and
// the subject, which the "hash" and "keyid" values need to compute key identifiers.
void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509ExtensionHandle extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
    if (!extension || X509_add_ext(certificate, extension.get(), -1) != 1) {
        fail("cannot add the extension " + value);
    }
}

X509Handle newCertificate(const std::string& commonName, EVP_PKEY* key, long lifetimeDays) {
    X509Handle certificate(X509_new());
    if (!certificate) {
        fail("out of memory");
    }
    // Version value 2 means X.509 v3, which the extensions added later require.
    X509_set_version(certificate.get(), 2);
    unsigned char serial[16];
    // Gives each certificate a random 128-bit serial, so a reissued certificate is unlikely to
    // repeat an earlier serial.
    RAND_bytes(serial, sizeof serial);
    serial[0] &= 0x7f;  // a positive serial number
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    // Backdated a little so that a clock a few minutes behind still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    // For a server certificate, 397 days gives an end time 34300800 seconds from now.
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), lifetimeDays * daysToSeconds);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("Marlowind development"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                               0);
    // Only the subject and its key are set here. The issuer name, the extensions and the signature
    // come from the caller, so the certificate is not usable until sign runs.
    X509_set_pubkey(certificate.get(), key);
    return certificate;
}

void sign(X509* certificate, EVP_PKEY* issuerKey) {
    if (X509_sign(certificate, issuerKey, EVP_sha256()) == 0) {
        fail("cannot sign the certificate");
    }
}

X509Handle makeCaCertificate(EVP_PKEY* caKey) {
    X509Handle certificate = newCertificate("Marlowind development CA", caKey, caLifetimeDays);
    // Self-signed: the issuer name equals the subject, and the certificate acts as its own issuer
    // in the extension context.
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(certificate.get()));
    // pathlen:0 lets this CA sign end certificates but not another CA.
    addExtension(certificate.get(), certificate.get(), NID_basic_constraints,
                 "critical,CA:TRUE,pathlen:0");
    addExtension(certificate.get(), certificate.get(), NID_key_usage,
                 "critical,keyCertSign,cRLSign");
    addExtension(certificate.get(), certificate.get(), NID_subject_key_identifier, "hash");
    sign(certificate.get(), caKey);
    return certificate;
}

X509Handle makeServerCertificate(EVP_PKEY* serverKey, X509* ca, EVP_PKEY* caKey,
                                 const std::vector<std::string>& hostNames) {
    // The first host becomes the common name; with no hosts it is "localhost".
    X509Handle certificate = newCertificate(hostNames.empty() ? "localhost" : hostNames.front(),
                                            serverKey, serverLifetimeDays);
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(ca));
    addExtension(certificate.get(), ca, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(certificate.get(), ca, NID_key_usage, "critical,digitalSignature");
    addExtension(certificate.get(), ca, NID_ext_key_usage, "serverAuth");
    addExtension(certificate.get(), ca, NID_subject_key_identifier, "hash");
    // keyid:always copies the CA's subject key identifier, which is why ca is passed as the issuer
    // in the context.
    addExtension(certificate.get(), ca, NID_authority_key_identifier, "keyid:always");
    std::string names;
    for (const std::string& host : hostNames) {
        if (!names.empty()) {
            names.append(",");
        }
        names.append(isIpAddress(host) ? "IP:" : "DNS:");
        names.append(host);
    }
    addExtension(certificate.get(), ca, NID_subject_alt_name, names);
    sign(certificate.get(), caKey);
    return certificate;
}

// Writes through a temporary file and a rename, so that a crash never leaves half a key.
void writeFile(const std::filesystem::path& path, mode_t mode,
               const std::function<int(BIO*)>& writer) {
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    // O_TRUNC discards a temporary file left over from an earlier interrupted run.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        fail("cannot write " + temporary.string());
    }
    ::fchmod(fd, mode);
    // BIO_CLOSE hands the descriptor over to the BIO, so freeing the BIO also closes the file,
    // including when fail unwinds.
    BioHandle bio(BIO_new_fd(fd, BIO_CLOSE));
    if (!bio || writer(bio.get()) != 1 || BIO_flush(bio.get()) != 1) {
        fail("cannot write " + temporary.string());
    }
    // The BIO is freed, which closes the file, before the rename, so the file is renamed only once
    // it is closed.
    bio.reset();
    std::filesystem::rename(temporary, path);
}

void writeKey(const std::filesystem::path& path, EVP_PKEY* key) {
    // Private keys are written as unencrypted PEM with mode 0600 (owner read and write).
    writeFile(path, 0600, [key](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    });
}

void writeCertificate(const std::filesystem::path& path, X509* certificate) {
    // Certificates hold no secret, so they get mode 0644.
    writeFile(path, 0644, [certificate](BIO* bio) { return PEM_write_bio_X509(bio, certificate); });
}

X509Handle readCertificate(const std::filesystem::path& path) {
    BioHandle bio(BIO_new_file(path.c_str(), "r"));
    // Returns a null handle when the file is missing or is not PEM; ensure treats null as a reason
    // to regenerate.
    return X509Handle(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

EvpKey readKey(const std::filesystem::path& path) {
    BioHandle bio(BIO_new_file(path.c_str(), "r"));
    return EvpKey(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

bool coversHosts(X509* certificate, const std::vector<std::string>& hostNames) {
    for (const std::string& host : hostNames) {
        // X509_check_ip_asc parses the text address and compares it with the IP entries, while
        // X509_check_host matches DNS names. Both return 1 on a match.
        int result = isIpAddress(host)
                         ? X509_check_ip_asc(certificate, host.c_str(), 0)
                         : X509_check_host(certificate, host.c_str(), host.size(), 0, nullptr);
        // A single uncovered host makes the certificate unusable, so adding a host to the
        // configuration forces a reissue.
        if (result != 1) {
            return false;
        }
    }
    return true;
}

bool isServerCertificateUsable(X509* certificate, EVP_PKEY* serverKey, EVP_PKEY* caKey,
                               const std::vector<std::string>& hostNames) {
    // The key must belong to the certificate, and the CA key must verify its signature. A
    // certificate signed by an earlier CA fails here.
    if (!certificate || !serverKey || X509_check_private_key(certificate, serverKey) != 1 ||
        X509_verify(certificate, caKey) != 1) {
        return false;
    }
    // renewAt is now plus 30 days. X509_cmp_time returns more than 0 only when notAfter is later
    // than renewAt, so a certificate with 29 days left is renewed.
    std::time_t renewAt = std::time(nullptr) + renewBeforeDays * daysToSeconds;
    return X509_cmp_time(X509_get0_notAfter(certificate), &renewAt) > 0 &&
           coversHosts(certificate, hostNames);
}

}  // namespace

TlsFiles DevCertificateAuthority::ensure(const std::filesystem::path& tlsDirectory,
                                         const std::vector<std::string>& hostNames) {
    std::filesystem::create_directories(tlsDirectory);
    // Replacing the permissions sets the directory to 0700 even when it already existed with wider
    // rights.
    std::filesystem::permissions(tlsDirectory, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    TlsFiles files{tlsDirectory / "ca.pem", tlsDirectory / "ca.key", tlsDirectory / "server.pem",
                   tlsDirectory / "server.key"};

    X509Handle ca = readCertificate(files.caCertificate);
    EvpKey caKey = readKey(files.caKey);
    bool caRenewed = false;
    // A CA whose key does not match its certificate is replaced together with a new key.
    if (!ca || !caKey || X509_check_private_key(ca.get(), caKey.get()) != 1) {
        caKey = generateKey();
        ca = makeCaCertificate(caKey.get());
        writeKey(files.caKey, caKey.get());
        writeCertificate(files.caCertificate, ca.get());
        // A new CA means the old server certificate no longer verifies, so the server certificate
        // is reissued below.
        caRenewed = true;
    }

    X509Handle server = readCertificate(files.serverCertificate);
    EvpKey serverKey = readKey(files.serverKey);
    if (caRenewed ||
        !isServerCertificateUsable(server.get(), serverKey.get(), caKey.get(), hostNames)) {
        serverKey = generateKey();
        server = makeServerCertificate(serverKey.get(), ca.get(), caKey.get(), hostNames);
        writeKey(files.serverKey, serverKey.get());
        writeCertificate(files.serverCertificate, server.get());
    }
    return files;
}

std::string DevCertificateAuthority::spkiSha256Base64(const std::filesystem::path& certificatePem) {
    X509Handle certificate = readCertificate(certificatePem);
    if (!certificate) {
        fail("cannot read " + certificatePem.string());
    }
    unsigned char* der = nullptr;
    // i2d_PUBKEY allocates a DER encoding of the SubjectPublicKeyInfo into der, which is released
    // below with OPENSSL_free.
    int size = i2d_PUBKEY(X509_get0_pubkey(certificate.get()), &der);
    if (size <= 0) {
        fail("cannot encode the public key of " + certificatePem.string());
    }
    std::string digest =
        Sha256::raw(std::string_view(reinterpret_cast<char*>(der), static_cast<size_t>(size)));
    OPENSSL_free(der);
    // Base64 of n bytes takes 4 * ceil(n / 3) characters, and EVP_EncodeBlock also writes a
    // terminating NUL, hence the +1. A 32-byte digest gives 4 * 11 = 44 characters plus one.
    std::string encoded(4 * ((digest.size() + 2) / 3) + 1, '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                  reinterpret_cast<const unsigned char*>(digest.data()),
                                  static_cast<int>(digest.size()));
    // written excludes the NUL, so the resize keeps exactly the 44 characters.
    encoded.resize(static_cast<size_t>(written));
    return encoded;
}

}  // namespace mws

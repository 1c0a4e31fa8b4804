/*
 * Signs and verifies whole files with Ed25519 through libsodium, taking keys and signatures as
 * standard base64 text. Each public function first runs ensureSodium, then decodes its base64
 * input with decode, which accepts only text that yields exactly the expected byte count; results
 * go back out through encode. File bytes are read through MappedFile, a read-only mapping, so
 * signing and verifying see the file's exact bytes without copying them. Decoded and generated
 * secret key bytes are wiped with sodium_memzero after signing.
 */
#include "Marlowind/Update/Framework/Ed25519.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace mw {
namespace {

// A function-local static is initialised once, even with several threads, so sodium_init runs on
// the first call only and a failure is kept and thrown again on each later call; its result 1
// (already initialised) passes.
void ensureSodium() {
    static const int initialised = sodium_init();
    if (initialised < 0) {
        throw std::runtime_error("libsodium cannot be initialised");
    }
}

// The buffer is exactly `size` bytes, so longer input fails; listed whitespace is skipped, and
// both the decoded count and the end pointer must match, so short text or trailing non-base64
// characters are rejected.
std::optional<std::vector<std::uint8_t>> decode(std::string_view base64, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::size_t decoded = 0;
    const char* end = nullptr;
    if (sodium_base642bin(bytes.data(), bytes.size(), base64.data(), base64.size(), " \t\r\n",
                          &decoded, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        decoded != size || end != base64.data() + base64.size()) {
        return std::nullopt;
    }
    return bytes;
}

std::string encode(const std::uint8_t* bytes, std::size_t size) {
    // ENCODED_LEN counts the terminating NUL: 32 bytes give 44 characters plus one.
    std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);  // the terminating NUL
    return text;
}

// A read-only mapping of a whole file (an empty file maps to nothing).
class MappedFile {
public:
    explicit MappedFile(const std::filesystem::path& path) {
        // O_NOFOLLOW makes open fail when the last path component is a symbolic link; a folder,
        // device or FIFO fails the S_ISREG test, leaving ok() false.
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        struct stat info {};
        if (fd_ < 0 || ::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
            return;
        }
        size_ = static_cast<std::size_t>(info.st_size);
        // An empty file is not mapped yet still counts as ok; data() then points at empty_, so
        // libsodium gets a non-null pointer with size 0.
        if (size_ > 0) {
            void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
            if (mapped == MAP_FAILED) {
                return;
            }
            data_ = static_cast<const std::uint8_t*>(mapped);
        }
        ok_ = true;
    }
    ~MappedFile() {
        if (data_ != nullptr) {
            ::munmap(const_cast<std::uint8_t*>(data_), size_);
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool ok() const { return ok_; }
    const std::uint8_t* data() const { return data_ != nullptr ? data_ : &empty_; }
    std::size_t size() const { return size_; }

private:
    int fd_ = -1;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool ok_ = false;
    std::uint8_t empty_ = 0;
};

}  // namespace

Ed25519::KeyPair Ed25519::generateKeyPair() {
    ensureSodium();
    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> publicKey{};
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secretKey{};
    crypto_sign_keypair(publicKey.data(), secretKey.data());
    KeyPair pair{encode(publicKey.data(), publicKey.size()),
                 encode(secretKey.data(), secretKey.size())};
    sodium_memzero(secretKey.data(), secretKey.size());
    return pair;
}

std::optional<Ed25519::PublicKey> Ed25519::decodePublicKey(std::string_view base64) {
    ensureSodium();
    const auto bytes = decode(base64, crypto_sign_PUBLICKEYBYTES);
    if (!bytes) {
        return std::nullopt;
    }
    PublicKey key{};
    std::copy(bytes->begin(), bytes->end(), key.begin());
    return key;
}

std::optional<std::string> Ed25519::signFile(const std::filesystem::path& file,
                                             std::string_view secretKeyBase64) {
    ensureSodium();
    auto secretKey = decode(secretKeyBase64, crypto_sign_SECRETKEYBYTES);
    const MappedFile mapped(file);
    if (!secretKey || !mapped.ok()) {
        return std::nullopt;
    }
    std::array<std::uint8_t, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, mapped.data(), mapped.size(),
                         secretKey->data());
    sodium_memzero(secretKey->data(), secretKey->size());
    return encode(signature.data(), signature.size());
}

bool Ed25519::verifyFile(const std::filesystem::path& file, const PublicKey& key,
                         std::string_view signatureBase64) {
    ensureSodium();
    const auto signature = decode(signatureBase64, crypto_sign_BYTES);
    const MappedFile mapped(file);
    if (!signature || !mapped.ok()) {
        return false;
    }
    return crypto_sign_verify_detached(signature->data(), mapped.data(), mapped.size(),
                                       key.data()) == 0;
}

}  // namespace mw

/*
 * Computes SHA-256 through OpenSSL's EVP interface, over a buffer or over a file fed in 1 MiB
 * blocks. Each call gets its own context from startDigest, and the unique_ptr deleter frees it on
 * every path, throws included; finishDigest yields the raw bytes and toHex the lower-case text.
 */
#include "ReferenceService/Core/Security/Sha256.h"

#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace mws {
namespace {

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

DigestContext startDigest() {
    DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 is not available");
    }
    return context;
}

std::string finishDigest(EVP_MD_CTX* context) {
    // Sized for any EVP digest; SHA-256 fills 32 bytes, and size reports how many were written.
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned size = 0;
    EVP_DigestFinal_ex(context, digest.data(), &size);
    return std::string(reinterpret_cast<const char*>(digest.data()), size);
}

std::string toHex(const std::string& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        // High nibble first: byte 0xa5 becomes "a5".
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0f]);
    }
    return text;
}

}  // namespace

std::string Sha256::raw(std::string_view data) {
    DigestContext context = startDigest();
    EVP_DigestUpdate(context.get(), data.data(), data.size());
    return finishDigest(context.get());
}

std::string Sha256::hex(std::string_view data) {
    return toHex(raw(data));
}

std::string Sha256::hexOfFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path.string());
    }
    DigestContext context = startDigest();
    std::vector<char> block(1 << 20);
    // The last read stops short and sets eof, but gcount still reports the bytes it got, so they
    // are hashed before the loop ends; an empty file hashes zero bytes.
    while (file) {
        file.read(block.data(), static_cast<std::streamsize>(block.size()));
        EVP_DigestUpdate(context.get(), block.data(), static_cast<size_t>(file.gcount()));
    }
    // Reaching eof is the normal end; bad means a read error, so the digest is dropped.
    if (file.bad()) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return toHex(finishDigest(context.get()));
}

}  // namespace mws

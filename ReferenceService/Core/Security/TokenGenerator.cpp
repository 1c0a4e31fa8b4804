/*
 * Draws random bytes from OpenSSL's RAND_bytes and renders them as base64url tokens or hex uids,
 * and converts between bytes and unpadded base64url. fromBase64Url undoes base64Url for any byte
 * string: 3 bytes make 4 characters, and 1 or 2 trailing bytes make 2 or 3.
 */
#include "ReferenceService/Core/Security/TokenGenerator.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace mws {

std::string TokenGenerator::randomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    // count is handed to OpenSSL as an int.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
        throw std::runtime_error("the random generator failed");
    }
    return bytes;
}

std::string TokenGenerator::secretToken() {
    // 32 bytes give 43 characters: 10 groups of 4, plus 3 for the last 2 bytes.
    return base64Url(randomBytes(32));
}

std::string TokenGenerator::uid() {
    static constexpr char digits[] = "0123456789abcdef";
    std::string bytes = randomBytes(16);
    std::string text;
    text.reserve(32);
    for (unsigned char byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0f]);
    }
    return text;
}

std::string TokenGenerator::base64Url(const std::string& bytes) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    size_t i = 0;
    auto at = [&](size_t index) { return static_cast<unsigned char>(bytes[index]); };
    // Testing i + 2 < size instead of i < size - 2 avoids unsigned wrap-around for inputs of 0 or
    // 1 byte; after the loop, 0, 1 or 2 bytes remain.
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned value = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
        text.push_back(alphabet[(value >> 18) & 63]);
        text.push_back(alphabet[(value >> 12) & 63]);
        text.push_back(alphabet[(value >> 6) & 63]);
        text.push_back(alphabet[value & 63]);
    }
    if (bytes.size() - i == 1) {
        unsigned value = at(i) << 16;
        text.push_back(alphabet[(value >> 18) & 63]);
        text.push_back(alphabet[(value >> 12) & 63]);
    } else if (bytes.size() - i == 2) {
        // Example: bytes 0x4d 0x61 give value 0x4d6100, whose top three 6-bit groups, 19, 22 and
        // 4, pick 'T', 'W' and 'E'.
        unsigned value = (at(i) << 16) | (at(i + 1) << 8);
        text.push_back(alphabet[(value >> 18) & 63]);
        text.push_back(alphabet[(value >> 12) & 63]);
        text.push_back(alphabet[(value >> 6) & 63]);
    }
    return text;
}

std::optional<std::string> TokenGenerator::fromBase64Url(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') {
            return c - 'A';
        }
        if (c >= 'a' && c <= 'z') {
            return c - 'a' + 26;
        }
        if (c >= '0' && c <= '9') {
            return c - '0' + 52;
        }
        return c == '-' ? 62 : c == '_' ? 63 : -1;
    };
    std::string bytes;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        int digit = value(c);
        if (digit < 0) {
            return std::nullopt;
        }
        // Only the low 24 bits are kept, so the shift never overflows; at most 13 bits are ever
        // pending, since bits is below 8 before 6 are added.
        buffer = ((buffer << 6) | static_cast<unsigned>(digit)) & 0xffffff;
        bits += 6;
        // Each full byte is taken from the top of the pending bits. Fewer than 8 bits left at the
        // end are dropped, so 22 characters (132 bits) give 16 bytes. value() rejects '=' padding,
        // and empty text gives an empty but present result.
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((buffer >> bits) & 0xff));
        }
    }
    return bytes;
}

}  // namespace mws

/*
 * Gives each listener a random UUID as its identifier and keeps its callback.
 */
#include "Marlowind/Service/AuthorizationListener.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <utility>

namespace mw {
namespace {

// A random (version 4) UUID in its usual upper-case text form.
std::string makeUuid() {
    std::random_device device;
    std::array<std::uint8_t, 16> bytes{};
    for (auto& byte : bytes) {
        // Only the low 8 bits of each random_device draw are used, one draw per byte.
        byte = static_cast<std::uint8_t>(device() & 0xFFu);
    }
    // Sets the version nibble to 4 and the top two variant bits to binary 10, as a version 4 UUID
    // requires.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0Fu) | 0x40u);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3Fu) | 0x80u);
    std::string text;
    char hex[3];
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping, 36 characters in all.
        if (index == 4 || index == 6 || index == 8 || index == 10) {
            text += '-';
        }
        // The buffer holds two hex digits plus the terminator.
        std::snprintf(hex, sizeof hex, "%02X", bytes[index]);
        text += hex;
    }
    return text;
}

}  // namespace

AuthorizationListener::AuthorizationListener(Callback listener)
    : id_(makeUuid()), listener_(std::move(listener)) {}

}  // namespace mw

#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace rrc {

// The modifiers held at a key press, as bits. Lock modifiers (Caps Lock, Num Lock) are not
// among them: they change what a key types, not which combination it is.
//
// THREADING CONTRACT: plain values.
enum class KeyModifier : std::uint8_t {
    shift = 1U << 0U,
    control = 1U << 1U,
    alt = 1U << 2U,
    super = 1U << 3U,
};
using KeyModifiers = std::uint8_t;

constexpr KeyModifiers modifiersOf(std::initializer_list<KeyModifier> modifiers) {
    KeyModifiers bits = 0;
    for (const KeyModifier modifier : modifiers) {
        bits = static_cast<KeyModifiers>(bits | static_cast<KeyModifiers>(modifier));
    }
    return bits;
}

// A key with exactly these modifiers, named by the characters of the key's first level ("p"),
// as a global hot key is grabbed. A press matches when its modifiers are the same set and its
// characters are the same; "p" with Shift, Alt or one modifier fewer is another combination.
//
// THREADING CONTRACT: plain value.
struct KeyCombination {
    KeyModifiers modifiers = 0;
    std::string characters;

    bool matches(KeyModifiers pressModifiers, const std::string& pressCharacters) const {
        return pressModifiers == modifiers && pressCharacters == characters;
    }
};

}  // namespace rrc

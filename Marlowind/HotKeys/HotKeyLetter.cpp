/*
 * Turns a hot-key letter into one upper-case form, rejecting anything but an ASCII letter, and
 * builds the hint text and the Control+Super key combination from that form.
 */
#include "Marlowind/HotKeys/HotKeyLetter.h"

#include <stdexcept>

namespace mw {

char hotKeyLetter(char letter) {
    if (letter >= 'a' && letter <= 'z') {
        return static_cast<char>(letter - 'a' + 'A');
    }
    if (letter >= 'A' && letter <= 'Z') {
        return letter;
    }
    throw std::invalid_argument("a hot key needs an ASCII letter");
}

std::string hotKeyDisplayText(char letter) {
    return std::string("Ctrl+Super+") + hotKeyLetter(letter);
}

rrc::KeyCombination hotKeyCombination(char letter) {
    // Back to lower case: 'P' and 'p' both give 'p'.
    const char lower = static_cast<char>(hotKeyLetter(letter) - 'A' + 'a');
    return rrc::KeyCombination{
        rrc::modifiersOf({rrc::KeyModifier::control, rrc::KeyModifier::super}), {lower}};
}

}  // namespace mw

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

}  // namespace mw

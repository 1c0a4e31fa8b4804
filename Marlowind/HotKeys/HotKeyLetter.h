#pragma once

#include "RadidudaRozCaptureLib/Input/KeyCombination.h"

#include <string>

namespace mw {

// The letter of a Control+Super+<letter> combination in upper case; throws
// std::invalid_argument when `letter` is not an ASCII letter.
char hotKeyLetter(char letter);

// The hint text of Control+Super+<letter>: "Ctrl+Super+P".
std::string hotKeyDisplayText(char letter);

// Control+Super+<letter> as the input monitor sees its press (the key's first level, "p").
rrc::KeyCombination hotKeyCombination(char letter);

}  // namespace mw

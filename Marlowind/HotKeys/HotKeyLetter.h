#pragma once

#include <string>

namespace mw {

// The letter of a Control+Super+<letter> combination in upper case; throws
// std::invalid_argument when `letter` is not an ASCII letter.
char hotKeyLetter(char letter);

// The hint text of Control+Super+<letter>: "Ctrl+Super+P".
std::string hotKeyDisplayText(char letter);

}  // namespace mw

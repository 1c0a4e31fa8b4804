#pragma once

#include <string_view>

namespace mw {

// The lines the desktop preparation writes to standard output: "command:" followed by what is
// about to run, the command's output, and "error:" followed by a failure's description. Each
// line is written whole, so lines from different threads never interleave.
//
// THREADING CONTRACT: any thread.
void printCommandLine(std::string_view prefix, std::string_view text);

}  // namespace mw

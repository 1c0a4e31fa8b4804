#pragma once

#include <string>
#include <string_view>

namespace mw {

// Text from the service made safe to print on a terminal: C0 control characters (escape,
// carriage return, tab, ...), DEL and the C1 controls (U+0080 to U+009F, which some terminals
// take as escape sequences) are removed, so a workspace or user name cannot move the cursor,
// rewrite earlier lines or send commands to the terminal. Everything else, invalid UTF-8
// included, is kept as it is.
//
// THREADING CONTRACT: stateless; callable from any thread.
std::string terminalSafe(std::string_view text);

}  // namespace mw

#pragma once

#include <string_view>

namespace fnd {

// The three levels the application logs at.
//
// THREADING CONTRACT: plain values and a pure function; usable from any thread.
enum class LogLevel { debug, info, error };

std::string_view logLevelName(LogLevel level);

}  // namespace fnd

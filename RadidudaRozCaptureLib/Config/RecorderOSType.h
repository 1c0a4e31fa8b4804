#pragma once

#include <optional>
#include <string_view>

namespace rrc {

// The operating system a recording was made on, as the web service knows it: a three-letter
// code. This build records on Linux and reports `linuxOS` ("LNX").
//
// THREADING CONTRACT: plain value and stateless functions; usable from any thread.
enum class RecorderOSType { mac, windows, linuxOS };

// "MAC", "WIN", "LNX".
std::string_view rawValue(RecorderOSType type);
std::optional<RecorderOSType> recorderOSTypeFromRawValue(std::string_view raw);

}  // namespace rrc

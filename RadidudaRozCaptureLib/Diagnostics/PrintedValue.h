#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace rrc {

// Values in the form the library's diagnostic lines print them, so those lines read the same
// on every platform the library runs on:
//   printedDouble(600)    -> "600.0"     (always a fractional part)
//   printedDouble(0.25)   -> "0.25"      (the shortest text that reads back as the same value)
//   printedDouble(1e20)   -> "1e+20"     (exponent form outside [1e-4, 2^53))
//   printedOptional(2)    -> "Optional(2)"; absent -> "nil"
//
// THREADING CONTRACT: stateless free functions; callable from any thread.
std::string printedDouble(double value);
std::string printedOptional(const std::optional<std::int64_t>& value);
std::string printedOptionalString(const std::optional<std::string>& value);
// An error's description as an optional error prints: "Optional(disk full)"; absent -> "nil".
std::string printedOptionalError(const std::optional<std::string>& description);
// The file URL of an absolute path, as a URL prints: "file:///tmp/My%20Folder/capture.mp4".
std::string printedFileUrl(const std::string& absolutePath);
// A string as a quoted literal: "capture.mp4" -> "\"capture.mp4\"" (quotes and backslashes
// escaped).
std::string printedString(const std::string& value);

}  // namespace rrc

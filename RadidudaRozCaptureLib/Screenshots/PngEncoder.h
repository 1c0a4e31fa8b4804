#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rrc {

// PNG encoding of RGBA pictures with libpng (8 bits per channel, with alpha).
//
// THREADING CONTRACT: stateless; callable from any thread.
namespace PngEncoder {

// Absent when the picture is empty or libpng fails.
std::optional<std::vector<std::uint8_t>> encodeRgba(const std::uint8_t* rgba, int widthPixels,
                                                    int heightPixels);

// Writes the bytes to `path` (created or replaced); on failure returns the reason.
std::optional<std::string> writeFile(const std::string& path,
                                     const std::vector<std::uint8_t>& bytes);

}  // namespace PngEncoder

}  // namespace rrc

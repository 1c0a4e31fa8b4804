#pragma once

#include <cstdint>
#include <vector>

namespace rrc {

// A captured picture: RGBA pixels (8 bits each, opaque for screen contents), row after row.
// Its size is the captured region's size in points times the display's scale.
//
// THREADING CONTRACT: plain value.
struct ScreenshotImage {
    int widthPixels = 0;
    int heightPixels = 0;
    std::vector<std::uint8_t> rgba;
};

}  // namespace rrc

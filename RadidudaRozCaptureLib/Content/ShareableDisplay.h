#pragma once

#include "Foundation/Geometry/Rect.h"

#include <cstdint>
#include <optional>

namespace rrc {

// The current mode of a display: its size in points and in pixels. The ratio of the two
// widths is the display's scale factor (2 on a desktop scaled to 200 %).
//
// THREADING CONTRACT: plain value; copies may be used from any thread.
struct DisplayMode {
    int width = 0;
    int height = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;

    friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

// A display that can be captured. `frame` is in global points (origin at the bottom-left
// corner of the primary display, y upwards); `width` and `height` are its size in whole
// points. `currentMode` is absent when the display server reports no mode for it.
//
// THREADING CONTRACT: plain value; copies may be used from any thread.
struct ShareableDisplay {
    std::uint32_t displayID = 0;
    fnd::Rect frame;
    int width = 0;
    int height = 0;
    std::optional<DisplayMode> currentMode;

    friend bool operator==(const ShareableDisplay&, const ShareableDisplay&) = default;
};

}  // namespace rrc

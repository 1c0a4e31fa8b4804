#pragma once

#include "Foundation/Geometry/Size.h"
#include "Marlowind/App/Windowing/Screen.h"

#include <optional>
#include <string>
#include <vector>

namespace mw {

// One named group of preset sizes (or a single size named "1280 x 720") with, for each size,
// whether it fits the target's display.
//
// THREADING CONTRACT: plain value; any thread.
struct SizeInfo {
    std::string name;
    std::vector<fnd::Size> sizes;
    // Parallel to `sizes`.
    std::vector<bool> available;

    // A group; every size is unavailable without a display. The limit is the display's
    // visible frame when a display sits at the origin of the desktop (`screens`), else its
    // full frame.
    static SizeInfo group(std::string name, std::vector<fnd::Size> sizes,
                          const std::optional<Screen>& display, const std::vector<Screen>& screens);
    // One size named by its whole width and height ("1280 x 720").
    static SizeInfo single(fnd::Size size, const std::optional<Screen>& display,
                           const std::vector<Screen>& screens);
    // "1280 x 720".
    static std::string nameOf(fnd::Size size);

    // Whether `size` is one of this group's and fits; a size not in the group counts as
    // available.
    bool isAvailable(fnd::Size size) const;
};

}  // namespace mw

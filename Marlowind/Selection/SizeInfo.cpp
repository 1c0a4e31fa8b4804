/*
 * Builds a named group of sizes with a fit flag per size, and answers lookups against it. group()
 * compares every size with a single limit taken from the display. single() wraps one size in a
 * group named after it.
 */
#include "Marlowind/Selection/SizeInfo.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace mw {

SizeInfo SizeInfo::group(std::string name, std::vector<fnd::Size> sizes,
                         const std::optional<Screen>& display, const std::vector<Screen>& screens) {
    SizeInfo info;
    info.name = std::move(name);
    info.sizes = std::move(sizes);
    // Without a display, the flags are still filled so they match `sizes` in length.
    if (!display) {
        info.available.assign(info.sizes.size(), false);
        return info;
    }
    const bool zeroOriginScreenExists =
        std::any_of(screens.begin(), screens.end(), [](const Screen& screen) {
            return screen.frame.origin == fnd::Point{0, 0};
        });
    const fnd::Size limit =
        zeroOriginScreenExists ? display->visibleFrame.size : display->frame.size;
    for (const fnd::Size& size : info.sizes) {
        // Both sides must be at most the limit, and equal counts as fitting: 1440 x 900 fits a
        // 1440 x 900 frame.
        info.available.push_back(size.width <= limit.width && size.height <= limit.height);
    }
    return info;
}

SizeInfo SizeInfo::single(fnd::Size size, const std::optional<Screen>& display,
                          const std::vector<Screen>& screens) {
    return group(nameOf(size), {size}, display, screens);
}

std::string SizeInfo::nameOf(fnd::Size size) {
    // Truncating before rounding drops the fraction, so 1279.7 gives "1279", not "1280".
    return std::to_string(std::lround(std::trunc(size.width))) + " x " +
           std::to_string(std::lround(std::trunc(size.height)));
}

bool SizeInfo::isAvailable(fnd::Size size) const {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // Sizes are compared exactly. With duplicate sizes, the first entry's flag is the one
        // returned.
        if (sizes[i] == size) {
            return available[i];
        }
    }
    return true;
}

}  // namespace mw

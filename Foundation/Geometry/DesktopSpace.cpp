/*
 * Converts between bottom-left global rectangles and top-left forms by mirroring each rectangle's
 * top edge about a height.
 */
#include "Foundation/Geometry/DesktopSpace.h"

#include <algorithm>

namespace fnd {

DesktopSpace DesktopSpace::ofScreens(const std::vector<Rect>& screens) {
    double tallest = 0;
    for (const Rect& screen : screens) {
        tallest = std::max(tallest, screen.height());
    }
    return DesktopSpace(tallest);
}

Rect DesktopSpace::flipped(const Rect& r) const {
    // Example: with a height of 1080, a rect at y 100 of height 200 has maxY 300, so its flipped y
    // is 780.
    return Rect(r.minX(), flipHeight_ - r.maxY(), r.width(), r.height());
}

Rect DesktopSpace::relativeToTopLeft(const Rect& rect, const Rect& container) {
    return Rect(rect.minX() - container.minX(), container.maxY() - rect.maxY(), rect.width(),
                rect.height());
}

Point DesktopSpace::relativeToTopLeft(Point point, const Rect& container) {
    return Point{point.x - container.minX(), container.maxY() - point.y};
}

// This is the inverse of relativeToTopLeft: relative y 100 with height 100, in a container whose
// maxY is 1080, gives global y 880.
Rect DesktopSpace::globalFromTopLeft(const Rect& relative, const Rect& container) {
    return Rect(container.minX() + relative.minX(), container.maxY() - relative.maxY(),
                relative.width(), relative.height());
}

}  // namespace fnd

#include "RadidudaRozCaptureLib/Platform/x11/X11CoordinateSpace.h"

#include <algorithm>
#include <cmath>

namespace rrc {

namespace {

// [minimum, maximum) in points -> the whole pixels that cover it.
PixelRect widenedPixels(double minX, double minY, double maxX, double maxY) {
    const int left = static_cast<int>(std::floor(minX));
    const int top = static_cast<int>(std::floor(minY));
    const int right = static_cast<int>(std::ceil(maxX));
    const int bottom = static_cast<int>(std::ceil(maxY));
    return PixelRect{left, top, right - left, bottom - top};
}

}  // namespace

X11CoordinateSpace::X11CoordinateSpace(PixelRect primaryDisplayPixels, int scaleFactor)
    : primary_(primaryDisplayPixels), scaleFactor_(std::max(1, scaleFactor)) {}

fnd::Rect X11CoordinateSpace::globalRect(const PixelRect& rootPixels) const {
    const double s = scaleFactor_;
    // The primary display's bottom edge is y = 0; everything above it has a positive y.
    const double x = (rootPixels.x - primary_.x) / s;
    const double y = (primary_.maxY() - rootPixels.maxY()) / s;
    return fnd::Rect(x, y, rootPixels.width / s, rootPixels.height / s);
}

PixelRect X11CoordinateSpace::rootRect(const fnd::Rect& globalPoints) const {
    const double s = scaleFactor_;
    const double left = globalPoints.minX() * s + primary_.x;
    const double top = primary_.maxY() - globalPoints.maxY() * s;
    return widenedPixels(left, top, left + globalPoints.width() * s,
                         top + globalPoints.height() * s);
}

PixelRect X11CoordinateSpace::rootRectInDisplay(const fnd::Rect& displayPoints,
                                                const PixelRect& displayPixels) const {
    const double s = scaleFactor_;
    const double left = displayPixels.x + displayPoints.minX() * s;
    const double top = displayPixels.y + displayPoints.minY() * s;
    return widenedPixels(left, top, left + displayPoints.width() * s,
                         top + displayPoints.height() * s);
}

}  // namespace rrc

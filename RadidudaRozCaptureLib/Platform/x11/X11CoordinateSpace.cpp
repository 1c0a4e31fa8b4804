#include "RadidudaRozCaptureLib/Platform/x11/X11CoordinateSpace.h"

#include "Foundation/Geometry/DesktopSpace.h"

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

// Root pixels count y down from the root's top edge; the primary display's bottom edge, at
// root y = primary_.maxY(), is global y = 0. Mirroring about that edge turns one into the other
// (in pixels, x measured from the primary's left edge); points are pixels over the scale.
fnd::Rect X11CoordinateSpace::globalRect(const PixelRect& rootPixels) const {
    const double s = scaleFactor_;
    const fnd::Rect pixels = fnd::DesktopSpace(primary_.maxY())
                                 .flipped(fnd::Rect(rootPixels.x - primary_.x, rootPixels.y,
                                                    rootPixels.width, rootPixels.height));
    return fnd::Rect(pixels.minX() / s, pixels.minY() / s, pixels.width() / s, pixels.height() / s);
}

PixelRect X11CoordinateSpace::rootRect(const fnd::Rect& globalPoints) const {
    const double s = scaleFactor_;
    const fnd::Rect pixels =
        fnd::DesktopSpace(primary_.maxY())
            .flipped(fnd::Rect(globalPoints.minX() * s, globalPoints.minY() * s,
                               globalPoints.width() * s, globalPoints.height() * s));
    const double left = pixels.minX() + primary_.x;
    return widenedPixels(left, pixels.minY(), left + pixels.width(), pixels.maxY());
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

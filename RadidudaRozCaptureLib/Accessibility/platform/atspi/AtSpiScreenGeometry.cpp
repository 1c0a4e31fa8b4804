/*
 * Converts between root-window pixels and accessibility points for AtSpiScreenGeometry. Every
 * conversion treats a scale factor below 1 as 1. wholePixels turns doubles into ints by flooring,
 * and gives 0 for non-finite values.
 */
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiScreenGeometry.h"

#include <algorithm>
#include <cmath>

namespace rrc {

namespace {

// Flooring, not truncation, sends -0.5 to -1, which keeps the containing pixel even left of or
// above the origin.
int wholePixels(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    // Clamped so that a wild position never overflows the int the call takes.
    return static_cast<int>(std::floor(std::clamp(value, -1.0e9, 1.0e9)));
}

}  // namespace

AtSpiScreenGeometry AtSpiScreenGeometry::forDesktop(int primaryLeftPixels, int primaryBottomPixels,
                                                    double maxScreenHeightPoints, int scaleFactor) {
    const int scale = std::max(1, scaleFactor);
    AtSpiScreenGeometry geometry;
    geometry.originXPixels = primaryLeftPixels;
    // For example, primary bottom 1080, tallest screen 1200 points and scale 1 give an origin y of
    // 1080 - 1200 = -120.
    geometry.originYPixels = primaryBottomPixels - wholePixels(maxScreenHeightPoints * scale);
    geometry.scaleFactor = scale;
    return geometry;
}

void AtSpiScreenGeometry::rootPixels(fnd::Point p, int& xPixels, int& yPixels) const {
    const double scale = std::max(1, scaleFactor);
    xPixels = wholePixels(originXPixels + p.x * scale);
    yPixels = wholePixels(originYPixels + p.y * scale);
}

fnd::Point AtSpiScreenGeometry::points(int xPixels, int yPixels) const {
    const double scale = std::max(1, scaleFactor);
    // Dividing by a double allows fractional points: pixel 301 at scale 2, with the origin at 0,
    // is 150.5.
    return fnd::Point{(xPixels - originXPixels) / scale, (yPixels - originYPixels) / scale};
}

fnd::Rect AtSpiScreenGeometry::rect(int xPixels, int yPixels, int widthPixels,
                                    int heightPixels) const {
    const double scale = std::max(1, scaleFactor);
    const fnd::Point origin = points(xPixels, yPixels);
    return fnd::Rect(origin.x, origin.y, widthPixels / scale, heightPixels / scale);
}

}  // namespace rrc

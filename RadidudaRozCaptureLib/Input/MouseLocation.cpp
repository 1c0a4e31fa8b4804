#include "RadidudaRozCaptureLib/Input/MouseLocation.h"

#include "Foundation/Geometry/DesktopSpace.h"

#include <algorithm>
#include <cmath>

namespace rrc {

namespace {

// Below zero or not a number gives 0, then the upper bound applies.
double clampInto(double value, double length) {
    if (std::isnan(value) || value < 0) {
        value = 0;
    }
    return std::min(value, length - 1);
}

}  // namespace

std::string describe(MouseLocationError error) {
    switch (error) {
        case MouseLocationError::noScreenFound:
            return "noScreenFound";
    }
    return "noScreenFound";
}

MouseLocation::Result MouseLocation::make(fnd::Point point, const std::vector<fnd::Rect>& screens,
                                          const std::optional<fnd::Rect>& captureTopBasedArea) {
    MouseLocation location;
    location.originalGlobalInPoint = point;
    const fnd::DesktopSpace desktop = fnd::DesktopSpace::ofScreens(screens);
    location.maxScreenHeight = desktop.flipHeight();
    for (const fnd::Rect& screen : screens) {
        if (fnd::mouseInRect(point, screen)) {
            location.screenOfCursor = screen;
            break;
        }
    }
    if (!location.screenOfCursor) {
        return Result{std::nullopt, MouseLocationError::noScreenFound};
    }
    const fnd::Rect& s = *location.screenOfCursor;
    location.relativeToScreenBottomBased = fnd::Point{point.x - s.minX(), point.y - s.minY()};
    const fnd::Point topBased = fnd::DesktopSpace::relativeToTopLeft(point, s);
    location.relativeToScreenTopBased = topBased;
    location.accessibilityGlobalInPoint = desktop.flipped(point);
    if (!captureTopBasedArea) {
        location.relativeToCaptureTopBased = topBased;
    } else {
        const fnd::Rect& c = *captureTopBasedArea;
        const fnd::Point q = *location.accessibilityGlobalInPoint - fnd::Point{c.minX(), c.minY()};
        location.relativeToCaptureTopBased =
            fnd::Point{clampInto(q.x, c.width()), clampInto(q.y, c.height())};
    }
    return Result{location, MouseLocationError::noScreenFound};
}

}  // namespace rrc

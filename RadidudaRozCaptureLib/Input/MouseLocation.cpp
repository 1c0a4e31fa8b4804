#include "RadidudaRozCaptureLib/Input/MouseLocation.h"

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
    for (const fnd::Rect& screen : screens) {
        location.maxScreenHeight = std::max(location.maxScreenHeight, screen.height());
        if (!location.screenOfCursor && fnd::mouseInRect(point, screen)) {
            location.screenOfCursor = screen;
        }
    }
    if (!location.screenOfCursor) {
        return Result{std::nullopt, MouseLocationError::noScreenFound};
    }
    const fnd::Rect& s = *location.screenOfCursor;
    location.relativeToScreenBottomBased = fnd::Point{point.x - s.minX(), point.y - s.minY()};
    const fnd::Point topBased{point.x - s.minX(), s.height() - (point.y - s.minY())};
    location.relativeToScreenTopBased = topBased;
    location.accessibilityGlobalInPoint = fnd::Point{point.x, location.maxScreenHeight - point.y};
    if (!captureTopBasedArea) {
        location.relativeToCaptureTopBased = topBased;
    } else {
        const fnd::Rect& c = *captureTopBasedArea;
        const fnd::Point offset{c.minX() - s.minX(),
                                c.minY() - (location.maxScreenHeight - s.height() - s.minY())};
        const fnd::Point q = topBased - offset;
        location.relativeToCaptureTopBased =
            fnd::Point{clampInto(q.x, c.width()), clampInto(q.y, c.height())};
    }
    return Result{location, MouseLocationError::noScreenFound};
}

}  // namespace rrc

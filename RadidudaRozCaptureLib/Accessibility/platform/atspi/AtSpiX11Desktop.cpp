#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiX11Desktop.h"

#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiAccessibility.h"
#include "RadidudaRozCaptureLib/Input/platform/x11/X11Desktop.h"

#include <algorithm>

namespace rrc {

AtSpiScreenGeometry atSpiGeometryOf(const X11Desktop& desktop) {
    const std::vector<fnd::Rect> screens = desktop.screenFrames();
    if (screens.empty()) {
        return AtSpiScreenGeometry{};
    }
    double maxScreenHeight = 0;
    for (const fnd::Rect& screen : screens) {
        maxScreenHeight = std::max(maxScreenHeight, screen.height());
    }
    const X11CoordinateSpace& space = desktop.coordinateSpace();
    const PixelRect primary = space.rootRect(screens.front());
    return AtSpiScreenGeometry::forDesktop(primary.x, primary.maxY(), maxScreenHeight,
                                           space.scaleFactor());
}

std::shared_ptr<AccessibilityElementsProtocol> makeAtSpiAccessibility(
    X11Desktop& desktop, AtSpiSession::Options options) {
    return std::make_shared<AtSpiAccessibility>(options, atSpiGeometryOf(desktop));
}

}  // namespace rrc

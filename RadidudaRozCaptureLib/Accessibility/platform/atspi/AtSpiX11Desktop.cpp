/*
 * Builds the AT-SPI backend from an X11 desktop. atSpiGeometryOf derives the screen geometry from
 * the desktop's screen frames. topWindowAt walks the X server's top-level windows to find the one
 * covering a root pixel. makeAtSpiAccessibility hands both to AtSpiAccessibility, the window
 * search as a callback that holds the desktop by reference. makeAtSpiOrWindowAccessibility probes
 * the accessibility bus once and either layers that backend over X11WindowAccessibility through
 * FallbackAccessibility or returns the window backend alone.
 */
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiX11Desktop.h"

#include "RadidudaRozCaptureLib/Accessibility/FallbackAccessibility.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiAccessibility.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiAccessibilityStatus.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/x11/X11WindowAccessibility.h"
#include "RadidudaRozCaptureLib/Input/platform/x11/X11Desktop.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11WindowTree.h"

namespace rrc {

AtSpiScreenGeometry atSpiGeometryOf(const X11Desktop& desktop) {
    const std::vector<fnd::Rect> screens = desktop.screenFrames();
    // With no screens, a default geometry is returned rather than reading front() of an empty
    // vector.
    if (screens.empty()) {
        return AtSpiScreenGeometry{};
    }
    const X11CoordinateSpace& space = desktop.coordinateSpace();
    // The first listed screen is taken as the primary; its rect in root pixels supplies the x and
    // the bottom edge (maxY) passed to forDesktop.
    const PixelRect primary = space.rootRect(screens.front());
    return AtSpiScreenGeometry::forDesktop(primary.x, primary.maxY(),
                                           fnd::DesktopSpace::ofScreens(screens).flipHeight(),
                                           space.scaleFactor());
}

std::optional<AtSpiStackedWindow> topWindowAt(X11Desktop& desktop, int xPixels, int yPixels) {
    X11WindowTree tree(desktop.connection());
    const std::vector<X11TopLevel> windows = tree.topLevels();
    // Walked in reverse, so among the windows covering the pixel, the one listed last by
    // topLevels() is returned.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const PixelRect& r = it->pixels;
        // Unviewable and input-only windows are skipped. The bounds are half-open, so a window at
        // x 0 with width 100 covers pixels 0 through 99.
        if (!it->viewable || it->inputOnly || xPixels < r.x || xPixels >= r.maxX() ||
            yPixels < r.y || yPixels >= r.maxY()) {
            continue;
        }
        const X11ClientProperties client = tree.clientProperties(it->client);
        return AtSpiStackedWindow{static_cast<unsigned>(client.processID), r.x, r.y, r.width,
                                  r.height};
    }
    return std::nullopt;
}

std::shared_ptr<AccessibilityElementsProtocol> makeAtSpiAccessibility(
    X11Desktop& desktop, AtSpiSession::Options options) {
    return std::make_shared<AtSpiAccessibility>(
        options, atSpiGeometryOf(desktop),
        [&desktop](int xPixels, int yPixels) { return topWindowAt(desktop, xPixels, yPixels); });
}

std::shared_ptr<AccessibilityElementsProtocol> makeAtSpiOrWindowAccessibility(
    X11Desktop& desktop, AtSpiSession::Options options) {
    auto windows = std::make_shared<X11WindowAccessibility>(
        desktop.connection(), desktop.coordinateSpace(),
        fnd::DesktopSpace::ofScreens(desktop.screenFrames()));
    // The bus is probed only here, with the connect timeout. If it becomes reachable later, the
    // returned object stays window-only.
    if (AtSpiAccessibilityStatus(options.connectTimeout).isBusReachable()) {
        return std::make_shared<FallbackAccessibility>(makeAtSpiAccessibility(desktop, options),
                                                       std::move(windows));
    }
    return windows;
}

}  // namespace rrc

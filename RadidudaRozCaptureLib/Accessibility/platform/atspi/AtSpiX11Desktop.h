#pragma once

#include "RadidudaRozCaptureLib/Accessibility/AccessibilityElementsProtocol.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiDesktopSearch.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiScreenGeometry.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiSession.h"

#include <memory>
#include <optional>

namespace rrc {

class X11Desktop;

// The AT-SPI backend for the cursor tracker of an X11 desktop: the geometry comes from the
// desktop's screens (primary display, tallest screen, scale), the stacking order of windows
// under a point from the X server (topWindowAt), the rest from `options`. The desktop must
// outlive the backend (the tracker's services hold both). Meant for
// X11CursorTrackerOptions::makeAccessibility:
//   options.makeAccessibility = [](X11Desktop& d) { return makeAtSpiAccessibility(d); };
//
// THREADING CONTRACT: called where the tracker's services are built; the backend is then used
// on the tracker's main loop.
AtSpiScreenGeometry atSpiGeometryOf(const X11Desktop& desktop);
// The topmost viewable window at a root pixel with its client's _NET_WM_PID.
std::optional<AtSpiStackedWindow> topWindowAt(X11Desktop& desktop, int xPixels, int yPixels);
std::shared_ptr<AccessibilityElementsProtocol> makeAtSpiAccessibility(
    X11Desktop& desktop, AtSpiSession::Options options = {});
// The AT-SPI backend when the accessibility bus can be reached now, falling back to the X
// server's own top-level windows (X11WindowAccessibility) wherever AT-SPI has no element (an
// application without accessibility, the bare desktop); without the bus the windows alone. So
// every position on the desktop gets at least a window-level description.
std::shared_ptr<AccessibilityElementsProtocol> makeAtSpiOrWindowAccessibility(
    X11Desktop& desktop, AtSpiSession::Options options = {});

}  // namespace rrc

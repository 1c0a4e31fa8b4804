#pragma once

#include "RadidudaRozCaptureLib/Accessibility/AccessibilityElementsProtocol.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiScreenGeometry.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiSession.h"

#include <memory>

namespace rrc {

class X11Desktop;

// The AT-SPI backend for the cursor tracker of an X11 desktop: the geometry comes from the
// desktop's screens (primary display, tallest screen, scale), the rest from `options`. Meant
// for X11CursorTrackerOptions::makeAccessibility:
//   options.makeAccessibility = [](X11Desktop& d) { return makeAtSpiAccessibility(d); };
//
// THREADING CONTRACT: called where the tracker's services are built; the backend is then used
// on the tracker's main loop.
AtSpiScreenGeometry atSpiGeometryOf(const X11Desktop& desktop);
std::shared_ptr<AccessibilityElementsProtocol> makeAtSpiAccessibility(
    X11Desktop& desktop, AtSpiSession::Options options = {});

}  // namespace rrc

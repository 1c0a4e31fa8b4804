#pragma once

#include "RadidudaRozCaptureLib/CursorTracker/CursorTrackerProtocol.h"
#include "RadidudaRozCaptureLib/CursorTracker/CursorTrackerServices.h"

#include <functional>
#include <memory>
#include <string>

namespace rrc {

class X11Desktop;

// What the X11 tracker is built from: the display ("" = $DISPLAY) and, optionally, the
// accessibility tree to describe elements with (the AT-SPI backend). Without one, the
// top-level windows of the X server stand in (X11WindowAccessibility).
struct X11CursorTrackerOptions {
    std::string displayName;
    std::function<std::shared_ptr<AccessibilityElementsProtocol>(X11Desktop&)> makeAccessibility;
};

// The cursor tracker factory of a real X11 desktop: XInput2 raw input with xkbcommon
// characters, the pointer and XFixes cursor, the Xcursor theme's standard cursors (read once,
// on the first recording), screenshots grabbed from the server with the capture's exclusions.
//
// THREADING CONTRACT: the factory is called by the screen recorder's construction; the
// services it builds are used on the recorder's main loop.
CursorTrackerFactory makeX11CursorTrackerFactory(X11CursorTrackerOptions options = {});

}  // namespace rrc

#pragma once

#include "Foundation/Geometry/DesktopSpace.h"
#include "RadidudaRozCaptureLib/Accessibility/AccessibilityElementsProtocol.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11CoordinateSpace.h"
#include "RadidudaRozCaptureLib/Platform/x11/XcbConnection.h"

#include <memory>

namespace rrc {

// The coarsest accessibility tree X11 itself offers: the top-level windows, each an element of
// role "AXWindow" with its title, position and size and no children. The element at a
// position is the topmost viewable window there; the focused element is the window manager's
// active window. It stands in where no AT-SPI tree is reachable, so that the pointer path and
// the input-event log still describe where the user worked.
//
// THREADING CONTRACT: main loop only (it uses the given connection on that thread).
class X11WindowAccessibility final : public AccessibilityElementsProtocol {
public:
    // `space` and `desktop` convert root pixels into the desktop's top-left points.
    X11WindowAccessibility(XcbConnection& connection, X11CoordinateSpace space,
                           fnd::DesktopSpace desktop);

    AXUIElementRef systemWideElement() override;
    AXElementLookup elementAtPosition(float x, float y) override;

private:
    class SystemWide;
    class WindowElement;
    AXUIElementRef windowElement(xcb_window_t frame, xcb_window_t client);

    XcbConnection& connection_;
    X11CoordinateSpace space_;
    fnd::DesktopSpace desktop_;
    AXUIElementRef systemWide_;
};

}  // namespace rrc

#pragma once

#include "RadidudaRozCaptureLib/Accessibility/AXUIElement.h"

namespace rrc {

// The result of an element lookup: an element, or the code of the failure (a lookup that
// succeeds without an element reports noValue).
//
// THREADING CONTRACT: plain value.
struct AXElementLookup {
    AXError error = AXError::success;
    AXUIElementRef element;

    bool succeeded() const { return error == AXError::success && element != nullptr; }
};

// The entry points of the desktop's accessibility tree: the system-wide element (whose
// "AXFocusedUIElement" attribute is the element with the keyboard focus) and the element at a
// position. Positions are global points with the origin at the top-left corner of the primary
// display, y down, passed as 32-bit floats as the platform call takes them.
//
// THREADING CONTRACT: calls block on other processes; call from one thread at a time (the
// main loop). Implementations: SimulatedAccessibility (platform/sim) and the AT-SPI backend.
class AccessibilityElementsProtocol {
public:
    virtual ~AccessibilityElementsProtocol() = default;

    virtual AXUIElementRef systemWideElement() = 0;
    // The deepest element under the position.
    virtual AXElementLookup elementAtPosition(float x, float y) = 0;
};

}  // namespace rrc

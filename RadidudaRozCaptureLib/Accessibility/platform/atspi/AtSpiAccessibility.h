#pragma once

#include "RadidudaRozCaptureLib/Accessibility/AccessibilityElementsProtocol.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiDesktopSearch.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiScreenGeometry.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiSession.h"

#include <memory>

namespace rrc {

// The accessibility interface on AT-SPI 2: the element at a position and the system-wide
// element, whose "AXFocusedUIElement" is the element with the keyboard focus. Positions come in
// the interface's points (top-left of the primary display, y down) and are turned into AT-SPI
// screen pixels with this backend's geometry. Failures: apiDisabled while the accessibility bus
// cannot be reached, cannotComplete when an application did not answer in time,
// invalidUIElement when it went away during the lookup, noValue over no application's window
// (the bare desktop).
//
// THREADING CONTRACT: one thread at a time (the cursor tracker's main loop); a lookup blocks
// for at most one call deadline per application that does not answer.
class AtSpiAccessibility final : public AccessibilityElementsProtocol {
public:
    // `options` take effect when no other backend's session is alive (libatspi is one per
    // process; a second backend shares the first one's session).
    // `stackingHint` picks the topmost of several windows under a point (AT-SPI has no
    // stacking order); without one the active window, else the latest, is taken.
    explicit AtSpiAccessibility(const AtSpiSession::Options& options = {},
                                AtSpiScreenGeometry geometry = {},
                                AtSpiStackingHint stackingHint = {});

    AXUIElementRef systemWideElement() override;
    AXElementLookup elementAtPosition(float x, float y) override;
    // The element with the keyboard focus (what the system-wide element's attribute reads).
    AXElementLookup focusedElement();

    const std::shared_ptr<AtSpiSession>& session() const { return session_; }

private:
    std::shared_ptr<AtSpiSession> session_;
    AtSpiScreenGeometry geometry_;
    AtSpiStackingHint stackingHint_;
    AXUIElementRef systemWide_;
};

}  // namespace rrc

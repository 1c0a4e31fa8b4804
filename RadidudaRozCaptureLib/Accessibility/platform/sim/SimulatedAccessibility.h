#pragma once

#include "RadidudaRozCaptureLib/Accessibility/AccessibilityElementsProtocol.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/sim/SimulatedAXElement.h"

#include <memory>
#include <optional>
#include <vector>

namespace rrc {

// A scripted desktop accessibility tree for tests: top-level elements (later ones lie on top),
// the focused element, and failures to inject. The element at a position is the deepest
// element whose frame contains it, trying siblings from the top one down; a position over no
// element reports noValue.
//
// THREADING CONTRACT: scripted by the test, then used on one thread at a time.
class SimulatedAccessibility final : public AccessibilityElementsProtocol {
public:
    SimulatedAccessibility();

    std::shared_ptr<SimulatedAXElement> addTopLevel(std::shared_ptr<SimulatedAXElement> element);
    // Published as the system-wide element's "AXFocusedUIElement"; nullptr removes it.
    void setFocusedElement(std::shared_ptr<SimulatedAXElement> element);
    // Every element-at-position lookup fails with `error` (success clears it).
    void failLookups(AXError error) { lookupError_ = error; }
    const std::shared_ptr<SimulatedAXElement>& systemWide() const { return systemWide_; }
    int lookupCount() const { return lookupCount_; }

    AXUIElementRef systemWideElement() override { return systemWide_; }
    AXElementLookup elementAtPosition(float x, float y) override;

private:
    std::shared_ptr<SimulatedAXElement> hitTest(
        const std::vector<std::shared_ptr<SimulatedAXElement>>& elements, fnd::Point p) const;

    std::shared_ptr<SimulatedAXElement> systemWide_;
    std::vector<std::shared_ptr<SimulatedAXElement>> topLevel_;
    AXError lookupError_ = AXError::success;
    int lookupCount_ = 0;
};

}  // namespace rrc

/*
 * Serves hit tests and the focused element from elements scripted by the test; the focus is stored
 * as an attribute on the system-wide element.
 */
#include "RadidudaRozCaptureLib/Accessibility/platform/sim/SimulatedAccessibility.h"

namespace rrc {

SimulatedAccessibility::SimulatedAccessibility()
    : systemWide_(SimulatedAXElement::make("AXSystemWide")) {}

std::shared_ptr<SimulatedAXElement> SimulatedAccessibility::addTopLevel(
    std::shared_ptr<SimulatedAXElement> element) {
    topLevel_.push_back(element);
    return element;
}

void SimulatedAccessibility::setFocusedElement(std::shared_ptr<SimulatedAXElement> element) {
    if (element) {
        systemWide_->set("AXFocusedUIElement", AXUIElementRef(std::move(element)));
    } else {
        systemWide_->remove("AXFocusedUIElement");
    }
}

AXElementLookup SimulatedAccessibility::elementAtPosition(float x, float y) {
    // Counted before the injected failure is checked, so failed lookups count too.
    ++lookupCount_;
    if (lookupError_ != AXError::success) {
        return AXElementLookup{lookupError_, nullptr};
    }
    auto found = hitTest(topLevel_, fnd::Point{x, y});
    if (!found) {
        return AXElementLookup{AXError::noValue, nullptr};
    }
    return AXElementLookup{AXError::success, std::move(found)};
}

std::shared_ptr<SimulatedAXElement> SimulatedAccessibility::hitTest(
    const std::vector<std::shared_ptr<SimulatedAXElement>>& elements, fnd::Point p) const {
    // Walks backwards so the last-added, topmost sibling is tried first. An element without a
    // frame is skipped along with its whole subtree. A hit returns the deepest child that also
    // contains the point, or else the element itself.
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        const auto frame = (*it)->frame();
        if (!frame || !frame->contains(p)) {
            continue;
        }
        if (auto deeper = hitTest((*it)->children(), p)) {
            return deeper;
        }
        return *it;
    }
    return nullptr;
}

}  // namespace rrc

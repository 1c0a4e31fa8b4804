#pragma once

#include "RadidudaRozCaptureLib/Accessibility/AccessibilityElementsProtocol.h"

#include <memory>

namespace rrc {

// Two accessibility trees read as one: the detailed one first, and where it has no element at
// a position (an application that is not on the accessibility bus, the bare desktop), the
// coarse one. So the pointer path and the clicks over an application without accessibility
// are still described, by its window. The focused element comes from the detailed tree.
//
// THREADING CONTRACT: as the two trees it reads (one thread at a time).
class FallbackAccessibility final : public AccessibilityElementsProtocol {
public:
    FallbackAccessibility(std::shared_ptr<AccessibilityElementsProtocol> detailed,
                          std::shared_ptr<AccessibilityElementsProtocol> coarse)
        : detailed_(std::move(detailed)), coarse_(std::move(coarse)) {}

    AXUIElementRef systemWideElement() override { return detailed_->systemWideElement(); }
    AXElementLookup elementAtPosition(float x, float y) override {
        AXElementLookup found = detailed_->elementAtPosition(x, y);
        return found.succeeded() ? found : coarse_->elementAtPosition(x, y);
    }

private:
    std::shared_ptr<AccessibilityElementsProtocol> detailed_;
    std::shared_ptr<AccessibilityElementsProtocol> coarse_;
};

}  // namespace rrc

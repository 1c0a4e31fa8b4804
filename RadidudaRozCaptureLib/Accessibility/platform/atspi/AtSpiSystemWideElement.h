#pragma once

#include "RadidudaRozCaptureLib/Accessibility/AXUIElement.h"

#include <functional>

namespace rrc {

class AtSpiAccessibility;

// The desktop as a whole. Its one attribute, "AXFocusedUIElement", is looked up afresh at every
// read (the focus moves between reads); any other attribute is unsupported.
//
// THREADING CONTRACT: as AtSpiAccessibility, which it reads through and which outlives it
// (it holds the lookup weakly and answers apiDisabled once the backend is gone).
class AtSpiSystemWideElement final : public AXUIElement {
public:
    using FocusLookup = std::function<AXCopyResult()>;
    explicit AtSpiSystemWideElement(FocusLookup focusLookup);

    AXCopyResult copyAttributeValue(std::string_view attribute) const override;
    std::size_t hashValue() const override { return 0; }
    std::string shortDescription() const override { return "system-wide"; }

private:
    FocusLookup focusLookup_;
};

}  // namespace rrc

/*
 * Answers attribute reads for the desktop as a whole. Only "AXFocusedUIElement" is served, by
 * calling the stored focus lookup afresh on each read; any other name yields attributeUnsupported
 * with an empty value.
 */
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiSystemWideElement.h"

#include <utility>

namespace rrc {

AtSpiSystemWideElement::AtSpiSystemWideElement(FocusLookup focusLookup)
    : focusLookup_(std::move(focusLookup)) {}

AXCopyResult AtSpiSystemWideElement::copyAttributeValue(std::string_view attribute) const {
    if (attribute != "AXFocusedUIElement") {
        return AXCopyResult{AXError::attributeUnsupported, {}};
    }
    return focusLookup_();
}

}  // namespace rrc

#pragma once

#include "Foundation/Geometry/Point.h"
#include "Foundation/Geometry/Size.h"
#include "RadidudaRozCaptureLib/Accessibility/AXAttributeValue.h"
#include "RadidudaRozCaptureLib/Accessibility/AXResult.h"
#include "RadidudaRozCaptureLib/Accessibility/AXUIElement.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rrc {

// The reading rules every user of the accessibility tree applies on top of the raw call: "no
// value" and "attribute unsupported" mean the attribute is absent; any other failure is an
// error carrying its code; a typed read (point, size, list of elements) of a value of another
// kind is an illegal-argument error.
//
// THREADING CONTRACT: as AXUIElement (one thread at a time; calls may block).
class UIElement {
public:
    explicit UIElement(AXUIElementRef element);

    const AXUIElementRef& element() const { return element_; }
    std::size_t hashValue() const { return element_->hashValue(); }
    std::string shortDescription() const { return element_->shortDescription(); }

    AXResult<std::optional<AXAttributeValue>> attribute(std::string_view name) const;
    AXResult<std::optional<fnd::Point>> pointAttribute(std::string_view name) const;
    AXResult<std::optional<fnd::Size>> sizeAttribute(std::string_view name) const;
    AXResult<std::optional<UIElement>> elementAttribute(std::string_view name) const;
    AXResult<std::optional<std::vector<UIElement>>> arrayAttribute(std::string_view name) const;

private:
    AXUIElementRef element_;
};

}  // namespace rrc

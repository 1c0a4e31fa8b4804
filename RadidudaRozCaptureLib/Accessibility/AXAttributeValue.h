#pragma once

#include "Foundation/Geometry/Point.h"
#include "Foundation/Geometry/Rect.h"
#include "Foundation/Geometry/Size.h"
#include "RadidudaRozCaptureLib/Accessibility/AXError.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace rrc {

class AXUIElement;
using AXUIElementRef = std::shared_ptr<const AXUIElement>;

// A range of characters or items (location and length).
//
// THREADING CONTRACT: plain value.
struct AXRange {
    std::int64_t location = 0;
    std::int64_t length = 0;
    friend bool operator==(const AXRange&, const AXRange&) = default;
};

// What an attribute read hands back, already unpacked: nothing (a null value), a boolean, a
// number, a string, a point, size or rectangle (points; positions global, top-left based), a
// range, an error code carried as a value, one element or a list of elements.
//
// THREADING CONTRACT: plain value; elements inside are used on the accessibility thread.
using AXAttributeValue =
    std::variant<std::monostate, bool, std::int64_t, double, std::string, fnd::Point, fnd::Size,
                 fnd::Rect, AXRange, AXError, AXUIElementRef, std::vector<AXUIElementRef>>;

// The printed form used for the text attributes of the input-event log: strings as themselves,
// numbers as digits (whole numbers without a fraction), booleans as 1 or 0, an element or a
// list by a short description.
std::string printedAttributeValue(const AXAttributeValue& value);

}  // namespace rrc

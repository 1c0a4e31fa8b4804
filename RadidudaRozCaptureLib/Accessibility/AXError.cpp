/*
 * Gives names and log sentences for accessibility result codes. The name lookup scans a fixed
 * code-to-name table. The description uses a fixed sentence for five codes and builds the
 * name-based fallback for every other code, success included.
 */
#include "RadidudaRozCaptureLib/Accessibility/AXError.h"

#include "RadidudaRozCaptureLib/Accessibility/JoinedText.h"

#include <array>
#include <utility>

namespace rrc {

namespace {

// The table holds the 16 enum codes in enum order. A code that is not in it has no name.
constexpr std::array<std::pair<int, const char*>, 16> kNames{{
    {0, "Success"},
    {-25200, "Failure"},
    {-25201, "IllegalArgument"},
    {-25202, "InvalidUIElement"},
    {-25203, "InvalidUIElementObserver"},
    {-25204, "CannotComplete"},
    {-25205, "AttributeUnsupported"},
    {-25206, "ActionUnsupported"},
    {-25207, "NotificationUnsupported"},
    {-25208, "NotImplemented"},
    {-25209, "NotificationAlreadyRegistered"},
    {-25210, "NotificationNotRegistered"},
    {-25211, "APIDisabled"},
    {-25212, "NoValue"},
    {-25213, "ParameterizedAttributeUnsupported"},
    {-25214, "NotEnoughPrecision"},
}};

}  // namespace

// Linear scan of the 16 entries, returning the first match.
std::string axErrorName(int code) {
    for (const auto& [value, name] : kNames) {
        if (value == code) {
            return name;
        }
    }
    return "<Unknown>";
}

// Casting any int to the int-based enum is well defined, so unlisted codes reach the default
// branch.
std::string axErrorDescription(int code) {
    switch (static_cast<AXError>(code)) {
        case AXError::failure:
            return "A system error occurred while accessing the specified AXUIElementRef.";
        case AXError::illegalArgument:
            return "One or more of the arguments is not valid.";
        case AXError::invalidUIElement:
            return "The AXUIElementRef is not a valid AXUIElementRef.";
        case AXError::attributeUnsupported:
            return "The attribute is not supported by the AXUIElementRef.";
        case AXError::notImplemented:
            return "The function or method is not implemented for the AXUIElementRef.";
        // The default branch also covers success and the listed codes without their own sentence.
        // For example, -25212 gives "...raw value: AXError.NoValue." and -1 gives "...raw value:
        // AXError.<Unknown>.".
        default:
            return joinedText({"Error: An unknown error occurred with raw value: AXError.",
                               axErrorName(code), "."});
    }
}

}  // namespace rrc

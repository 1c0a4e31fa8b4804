#pragma once

#include <string>

namespace rrc {

// The result codes of accessibility calls. Every backend reports its failures with these codes
// (the AT-SPI backend maps D-Bus and AT-SPI failures onto them), so the input-event log words
// them the same way on every platform.
//
// THREADING CONTRACT: plain values and stateless functions; usable from any thread.
enum class AXError : int {
    success = 0,
    failure = -25200,
    illegalArgument = -25201,
    invalidUIElement = -25202,
    invalidUIElementObserver = -25203,
    cannotComplete = -25204,
    attributeUnsupported = -25205,
    actionUnsupported = -25206,
    notificationUnsupported = -25207,
    notImplemented = -25208,
    notificationAlreadyRegistered = -25209,
    notificationNotRegistered = -25210,
    apiDisabled = -25211,
    noValue = -25212,
    parameterizedAttributeUnsupported = -25213,
    notEnoughPrecision = -25214,
};

// "Failure", "NoValue", ...; "<Unknown>" for a code outside the list.
std::string axErrorName(int code);
inline std::string axErrorName(AXError error) {
    return axErrorName(static_cast<int>(error));
}

// The text logged for a failed call: a fixed sentence for failure, illegal argument, invalid
// element, unsupported attribute and not implemented; otherwise
// "Error: An unknown error occurred with raw value: AXError.<name>.".
std::string axErrorDescription(int code);
inline std::string axErrorDescription(AXError error) {
    return axErrorDescription(static_cast<int>(error));
}

}  // namespace rrc

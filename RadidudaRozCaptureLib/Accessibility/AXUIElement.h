#pragma once

#include "RadidudaRozCaptureLib/Accessibility/AXAttributeValue.h"
#include "RadidudaRozCaptureLib/Accessibility/AXError.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace rrc {

// The outcome of one attribute read, as the platform call reports it: a result code and, on
// success, the value.
//
// THREADING CONTRACT: plain value.
struct AXCopyResult {
    AXError error = AXError::success;
    AXAttributeValue value{};
};

// One element of another application's user interface (a handle the backend owns: an AT-SPI
// accessible, or a node of the simulated tree). Attribute names are the platform-neutral ones
// the library reads: "AXRole", "AXValue", "AXTitle", "AXDescription", "AXPosition" (global
// top-left-based points), "AXSize" (points), "AXChildren", and on the system-wide element
// "AXFocusedUIElement". Backends may offer more ("AXWindows", ...); "AXSubrole" reads
// kSecureTextFieldSubrole for a field whose text is hidden (a password field).
//
// THREADING CONTRACT: every call may block on another process; use an element on one thread
// at a time (the main loop for the cursor tracker). The handle itself may be dropped on any
// thread.
inline constexpr const char* kSecureTextFieldSubrole = "AXSecureTextField";

class AXUIElement {
public:
    virtual ~AXUIElement() = default;

    // The raw read: noValue / attributeUnsupported when the element has no such value, another
    // code when the call failed. The UIElement wrapper turns this into absent / error.
    virtual AXCopyResult copyAttributeValue(std::string_view attribute) const = 0;
    // Equal elements (the same object of the same application) have equal hashes.
    virtual std::size_t hashValue() const = 0;
    // Role, title and process id, for diagnostics.
    virtual std::string shortDescription() const = 0;
};

}  // namespace rrc

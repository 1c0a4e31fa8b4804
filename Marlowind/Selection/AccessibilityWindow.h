#pragma once

#include "Marlowind/App/Windowing/ApplicationTypes.h"

#include <cstdint>

namespace mw {

// An application window as the accessibility interface knows it. Placeholder shape: the
// window server's number and the owning process, which the coordinator needs to hand the
// focus to the recorded window's application.
//
// THREADING CONTRACT: plain value.
struct AccessibilityWindow {
    std::uint32_t windowID = 0;
    ProcessId processIdentifier = 0;

    friend bool operator==(const AccessibilityWindow& a, const AccessibilityWindow& b) {
        return a.windowID == b.windowID;
    }
};

}  // namespace mw

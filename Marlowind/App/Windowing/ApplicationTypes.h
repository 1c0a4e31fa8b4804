#pragma once

#include <cstdint>
#include <string>

namespace mw {

using ProcessId = std::int32_t;

// How the application shows up on the desktop: with a Dock (task-bar) icon and menu, or as an
// accessory that lives in the status area only.
enum class ActivationPolicy { regular, accessory };

// Application-wide notifications of the window system.
enum class ApplicationNotification { didBecomeActive, didResignActive, didHide, didUnhide };

// Options for activating another application; raw values as the desktop defines them.
struct ApplicationActivationOptions {
    static constexpr unsigned activateAllWindows = 1u << 0;
    static constexpr unsigned activateIgnoringOtherApps = 1u << 1;
    unsigned rawValue = 0;
};

// Another application the desktop runs.
//
// THREADING CONTRACT: plain value.
struct RunningApplication {
    ProcessId processIdentifier = 0;
    std::string localizedName;
    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

// The screen configuration changed (displays added, removed, moved or resized).
struct ScreenParametersChange {};

}  // namespace mw

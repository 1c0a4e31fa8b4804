#pragma once

namespace mw {

// The accessibility permission as the desktop grants it: the live check and the request the
// permissions manager makes. On Linux there is no per-application grant and no system dialog:
// accessibility is granted when the desktop's accessibility bus is reachable and switched on,
// and the request switches it on where a program may, or opens the desktop's accessibility
// settings where the user has to.
//
// THREADING CONTRACT: main thread (the permissions manager's); the calls ask other processes
// and return within their deadlines.
class AccessibilityAccessProtocol {
public:
    enum class RequestOutcome {
        granted,         // on now (it was, or the request switched it on)
        openedSettings,  // the desktop's accessibility settings were opened for the user
        unavailable,     // neither: no accessibility bus and no settings to open
    };

    virtual ~AccessibilityAccessProtocol() = default;

    // Live, without any dialog.
    virtual bool isAccessibilityGranted() const = 0;
    virtual RequestOutcome requestAccessibilityAccess() = 0;
    // Opens the desktop's accessibility settings; false when the desktop has none we know of.
    virtual bool openAccessibilitySettings() = 0;
};

}  // namespace mw

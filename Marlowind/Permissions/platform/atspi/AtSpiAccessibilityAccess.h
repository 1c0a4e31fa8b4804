#pragma once

#include "Marlowind/Permissions/AccessibilityAccessProtocol.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiAccessibilityStatus.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mw {

// The accessibility permission on an AT-SPI desktop. Granted: the accessibility bus is
// reachable and enabled (rrc::AtSpiAccessibilityStatus). The request enables it (the bus
// launcher's IsEnabled property and GNOME's toolkit-accessibility setting); when that does not
// make it granted, the desktop's accessibility settings are opened, chosen by
// $XDG_CURRENT_DESKTOP.
//
// THREADING CONTRACT: as AccessibilityAccessProtocol (main thread).
class AtSpiAccessibilityAccess final : public AccessibilityAccessProtocol {
public:
    // Starts a program detached from us; false when it cannot be started.
    using Launcher = std::function<bool(const std::vector<std::string>& arguments)>;

    // `currentDesktop`: the $XDG_CURRENT_DESKTOP value ("GNOME", "ubuntu:GNOME", "KDE", ...).
    AtSpiAccessibilityAccess(rrc::AtSpiAccessibilityStatus status, std::string currentDesktop,
                             Launcher launcher);
    // The real desktop: its $XDG_CURRENT_DESKTOP and programs started through GLib.
    AtSpiAccessibilityAccess();

    bool isAccessibilityGranted() const override;
    RequestOutcome requestAccessibilityAccess() override;
    bool openAccessibilitySettings() override;

    // The command that opens the accessibility settings of `currentDesktop`, absent for a
    // desktop without one we know of.
    static std::optional<std::vector<std::string>> settingsCommand(
        const std::string& currentDesktop);
    // Starts `arguments` (searched in PATH) detached, without waiting for it.
    static bool launchDetached(const std::vector<std::string>& arguments);

private:
    rrc::AtSpiAccessibilityStatus status_;
    std::string currentDesktop_;
    Launcher launcher_;
};

}  // namespace mw

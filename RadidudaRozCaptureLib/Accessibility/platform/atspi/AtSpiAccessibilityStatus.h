#pragma once

#include "RadidudaRozCaptureLib/Platform/AccessibilityTrustProtocol.h"

#include <chrono>
#include <optional>
#include <string>

namespace rrc {

// Whether this process may read the desktop's accessibility tree, and the switch that turns it
// on. On Linux "granted" means: the AT-SPI bus is reachable (the session bus names org.a11y.Bus,
// which hands out the accessibility bus's address, and that bus accepts us) and accessibility
// is enabled (org.a11y.Status IsEnabled, which toolkits such as Qt and GTK 4 wait for before
// they publish their trees). Every D-Bus call has a deadline, so a hung session bus reads as
// "not granted" instead of stalling the caller.
//
// THREADING CONTRACT: callable from any thread; each call opens its own bus connections (a few
// milliseconds) and never touches libatspi.
class AtSpiAccessibilityStatus final : public AccessibilityTrustProtocol {
public:
    enum class BusState { unreachable, disabled, enabled };

    explicit AtSpiAccessibilityStatus(
        std::chrono::milliseconds callTimeout = std::chrono::milliseconds(500));

    // The accessibility bus's address ($AT_SPI_BUS_ADDRESS, else the session bus's answer).
    std::optional<std::string> busAddress() const;
    bool isBusReachable() const;
    // org.a11y.Status IsEnabled; absent when the session bus or the bus launcher does not answer.
    std::optional<bool> isEnabled() const;
    BusState busState() const;

    // Turns accessibility on where the desktop lets a program do it: sets IsEnabled (the bus
    // launcher keeps it in GNOME's "toolkit-accessibility" setting) and, where that schema is
    // installed, the setting itself. True when IsEnabled reads true afterwards.
    bool enable() const;

    // Reachable and enabled. There is no dialog to show on Linux, so `prompt` changes nothing.
    bool isProcessTrusted(bool prompt) const override;

private:
    std::chrono::milliseconds callTimeout_;
};

}  // namespace rrc

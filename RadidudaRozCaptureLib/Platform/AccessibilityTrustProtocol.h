#pragma once

namespace rrc {

// Whether this process may read the desktop's accessibility tree (the pointer and key events
// and the element descriptions of the input-event log depend on it). On Linux the real
// answer comes from the AT-SPI bus being reachable and enabled.
//
// THREADING CONTRACT: may be called from any thread.
class AccessibilityTrustProtocol {
public:
    virtual ~AccessibilityTrustProtocol() = default;
    // `prompt`: whether the platform may ask the user to grant it (the recorder never does).
    virtual bool isProcessTrusted(bool prompt) const = 0;
};

}  // namespace rrc

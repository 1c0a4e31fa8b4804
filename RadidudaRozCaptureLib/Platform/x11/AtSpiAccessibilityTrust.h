#pragma once

#include "RadidudaRozCaptureLib/Platform/AccessibilityTrustProtocol.h"

namespace rrc {

// The desktop's accessibility tree is readable when the AT-SPI bus is reachable: the session
// bus names org.a11y.Bus (starting it when it is activatable), which hands out the address of
// the accessibility bus, and that bus accepts a connection. There is nothing to prompt for on
// Linux, so `prompt` changes nothing.
//
// THREADING CONTRACT: isProcessTrusted() may be called from any thread; each call opens its
// own bus connections (a few milliseconds).
class AtSpiAccessibilityTrust final : public AccessibilityTrustProtocol {
public:
    bool isProcessTrusted(bool prompt) const override;
};

}  // namespace rrc

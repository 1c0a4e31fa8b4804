#pragma once

#include "RadidudaRozCaptureLib/Platform/AccessibilityTrustProtocol.h"

#include <atomic>

namespace rrc {

// A trust check that answers what the test set, and remembers whether anyone asked with a
// prompt.
//
// THREADING CONTRACT: every method may be called from any thread.
class SimulatedAccessibilityTrust final : public AccessibilityTrustProtocol {
public:
    explicit SimulatedAccessibilityTrust(bool trusted = true) : trusted_(trusted) {}

    void setTrusted(bool trusted) { trusted_ = trusted; }
    bool isProcessTrusted(bool prompt) const override {
        if (prompt) {
            askedWithPrompt_ = true;
        }
        return trusted_;
    }
    bool wasAskedWithPrompt() const { return askedWithPrompt_; }

private:
    std::atomic<bool> trusted_;
    mutable std::atomic<bool> askedWithPrompt_{false};
};

}  // namespace rrc

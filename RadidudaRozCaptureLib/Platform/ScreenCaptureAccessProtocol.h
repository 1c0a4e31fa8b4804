#pragma once

namespace rrc {

// Whether this process may capture the screen. On X11 access is "granted" when the display
// can be grabbed; other display servers may ask the user.
//
// THREADING CONTRACT: may be called from any thread.
class ScreenCaptureAccessProtocol {
public:
    virtual ~ScreenCaptureAccessProtocol() = default;
    // A live check that never shows anything to the user.
    virtual bool preflight() const = 0;
    // Asks for access where the platform can (at most once per run); returns the answer.
    virtual bool request() = 0;
};

}  // namespace rrc

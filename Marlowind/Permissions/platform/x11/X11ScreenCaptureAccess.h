#pragma once

#include "Marlowind/Permissions/ScreenCaptureAccessProtocol.h"

#include <string>

namespace mw {

// Granted when the X server of `display` (DISPLAY when empty) hands over one pixel of the
// root window. Each check opens its own short connection, so a server that went away is
// noticed at the next check.
//
// THREADING CONTRACT: any thread; no shared state.
class X11ScreenCaptureAccess final : public ScreenCaptureAccessProtocol {
public:
    explicit X11ScreenCaptureAccess(std::string display = {}) : display_(std::move(display)) {}

    bool isScreenCaptureGranted() const override;

private:
    std::string display_;
};

}  // namespace mw

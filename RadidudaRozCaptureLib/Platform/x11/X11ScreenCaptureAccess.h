#pragma once

#include "RadidudaRozCaptureLib/Platform/ScreenCaptureAccessProtocol.h"

#include <string>

namespace rrc {

// Screen capture on X11 needs no permission, only a display that can be grabbed the way the
// streams grab it: the connection opens, the capture extensions are there, and a one-pixel
// MIT-SHM grab of the root window succeeds. There is nobody to ask, so request() answers like
// preflight().
//
// THREADING CONTRACT: preflight() and request() may be called from any thread; each opens its
// own connection.
class X11ScreenCaptureAccess final : public ScreenCaptureAccessProtocol {
public:
    explicit X11ScreenCaptureAccess(std::string displayName = "")
        : displayName_(std::move(displayName)) {}

    bool preflight() const override;
    bool request() override { return preflight(); }

private:
    std::string displayName_;
};

}  // namespace rrc

#pragma once

namespace mw {

// The screen-recording permission as the desktop grants it. On X11 there is no per-application
// grant: recording is possible when the X server answers a screen grab; a Wayland session
// without X access cannot be recorded by this version.
//
// THREADING CONTRACT: main thread (the permissions manager's); the check returns quickly.
class ScreenCaptureAccessProtocol {
public:
    virtual ~ScreenCaptureAccessProtocol() = default;

    // Live, without any dialog.
    virtual bool isScreenCaptureGranted() const = 0;
};

}  // namespace mw

#pragma once

#include "RadidudaRozCaptureLib/Content/ShareableContent.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11CoordinateSpace.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11Monitors.h"
#include "RadidudaRozCaptureLib/Platform/x11/XcbConnection.h"

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace rrc {

// What can be captured on an X11 desktop right now, in the core's terms:
// - displays: the RandR monitors, the primary one first, frames in global points;
// - windows: the window manager's clients (_NET_CLIENT_LIST_STACKING) front to back, on-screen
//   only (mapped, not hidden, overlapping a display), each with the frame the window manager
//   drew around it, its title, type and owning application;
// - applications: the distinct owners of those windows, in window order, then those of
//   unmanaged (override-redirect) windows on screen.
//
// THREADING CONTRACT: one thread at a time (it uses the connection).
class X11ShareableContent {
public:
    explicit X11ShareableContent(XcbConnection& connection);

    // Reads the desktop afresh. `onScreenWindowsOnly` false also lists the clients that are
    // unmapped, minimised or off every display.
    ShareableContent read(bool onScreenWindowsOnly = true);

    // The coordinate space of the last read().
    const X11CoordinateSpace& coordinateSpace() const { return *coordinateSpace_; }
    const std::vector<X11Monitor>& monitors() const { return monitors_; }
    // The client window inside a frame id (as xwininfo may print either); the id itself when it
    // is not a frame. From the last read().
    std::uint32_t clientWindowFor(std::uint32_t windowID) const;

    // The application identifier and name for a client: the WM_CLASS class, else the
    // executable's name; the name from /proc (the class when the process is unknown).
    static RunningApplication applicationOf(const std::optional<std::string>& windowClass,
                                            pid_t processID);

private:
    std::vector<ShareableDisplay> readDisplays();
    std::vector<ShareableWindow> readWindows(bool onScreenWindowsOnly);
    bool isOnAnyDisplay(const PixelRect& pixels) const;

    XcbConnection& connection_;
    std::vector<X11Monitor> monitors_;
    int scaleFactor_ = 1;
    std::optional<X11CoordinateSpace> coordinateSpace_;
    std::unordered_map<std::uint32_t, std::uint32_t> clientOfFrame_;
    std::vector<RunningApplication> unmanagedApplications_;
};

// The display record of a monitor under a coordinate space.
ShareableDisplay shareableDisplayOf(const X11Monitor& monitor, const X11CoordinateSpace& space);

}  // namespace rrc

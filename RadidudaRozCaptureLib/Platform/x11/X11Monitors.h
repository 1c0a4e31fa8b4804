#pragma once

#include "RadidudaRozCaptureLib/Platform/x11/PixelRect.h"
#include "RadidudaRozCaptureLib/Platform/x11/XcbConnection.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rrc {

// One display as RandR describes it, in root pixels.
struct X11Monitor {
    // The first RandR output of the monitor (what xrandr lists), or the monitor's name atom
    // when it has none; stable while the output stays connected.
    std::uint32_t id = 0;
    std::string name;
    bool primary = false;
    PixelRect pixels;
};

// Reads the active RandR monitors, the primary one first (the first one is taken as primary
// when none is marked). Without RandR the whole root window is one monitor with id 0.
//
// THREADING CONTRACT: stateless functions; the connection's thread rules apply.
std::vector<X11Monitor> readMonitors(XcbConnection& connection);

// The desktop's pixels per point: 2 (or more) only when the desktop scales, which X11 desktops
// announce through the "Xft.dpi" resource (192 for 200 %); 1 otherwise. Fractional settings
// round down, as the core's scale factor does.
int readDesktopScaleFactor(XcbConnection& connection);

// Parses "Xft.dpi:\t192" out of RESOURCE_MANAGER text; 0 when absent.
double xftDpiFromResources(const std::string& resources);

}  // namespace rrc

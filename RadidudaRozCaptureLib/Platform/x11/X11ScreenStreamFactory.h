#pragma once

#include "RadidudaRozCaptureLib/Platform/ScreenStreamProtocol.h"

#include <cstdint>
#include <optional>
#include <string>

namespace rrc {

// Builds the X11 screen streams the recorder asks for:
// - a filter of one window on its own (a device's mirroring window): that window's stream,
//   read from its own pixmap and independent of the display;
// - a display filter: the display stream, cropped to the source rectangle. A window recording
//   is one of these, cropped to the window's rectangle, so that the application's menus,
//   pop-ups, tooltips and dialogs appear and the pointer path, screenshots and previews line
//   up with the video's fixed rectangle.
//
// THREADING CONTRACT: the factory may be called from any thread; each call opens its own
// connection to `displayName` ("" = $DISPLAY).
struct X11StreamOptions {
    std::string displayName;
};

ScreenStreamFactory makeX11ScreenStreamFactory(X11StreamOptions options);

}  // namespace rrc

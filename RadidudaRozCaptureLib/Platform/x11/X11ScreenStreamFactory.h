#pragma once

#include "RadidudaRozCaptureLib/Platform/ScreenStreamProtocol.h"

#include <cstdint>
#include <optional>
#include <string>

namespace rrc {

// Builds the X11 screen streams the recorder asks for:
// - a filter of one window on its own (a device's mirroring window): that window's stream;
// - a display filter while `followedWindow` is set (a window recording, whose configuration
//   crops the display to the window): the stream of that window, read from its own pixmap, so
//   that covering windows do not show and moves are followed;
// - any other display filter: the display stream, cropped to the source rectangle.
//
// THREADING CONTRACT: the factory may be called from any thread; each call opens its own
// connection to `displayName` ("" = $DISPLAY).
struct X11StreamOptions {
    std::string displayName;
    std::optional<std::uint32_t> followedWindow;
};

ScreenStreamFactory makeX11ScreenStreamFactory(X11StreamOptions options);

}  // namespace rrc

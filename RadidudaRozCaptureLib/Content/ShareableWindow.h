#pragma once

#include "Foundation/Geometry/Rect.h"
#include "RadidudaRozCaptureLib/Content/RunningApplication.h"
#include "RadidudaRozCaptureLib/Content/WindowType.h"

#include <cstdint>
#include <optional>
#include <string>

namespace rrc {

// A window that can be captured. `frame` is in global points (origin at the bottom-left
// corner of the primary display, y upwards) and includes the window manager's decorations.
// `title` is absent when the window has no name property at all, and empty when it has an
// empty one; the two differ for isFinderDesktopWindow().
//
// THREADING CONTRACT: plain value; copies may be used from any thread.
struct ShareableWindow {
    std::uint32_t windowID = 0;
    fnd::Rect frame;
    std::optional<std::string> title;
    std::optional<RunningApplication> owningApplication;
    WindowType windowType = WindowType::normal;
    // False for a window that is mapped but not visible (minimized, on another workspace).
    bool isOnScreen = true;

    // True for the file manager's desktop window (the one that draws the desktop icons): a
    // window of the desktop type, with a title that is present and empty, owned by an
    // application. A window without title or without owner is never one.
    bool isFinderDesktopWindow() const;

    friend bool operator==(const ShareableWindow&, const ShareableWindow&) = default;
};

}  // namespace rrc

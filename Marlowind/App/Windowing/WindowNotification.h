#pragma once

namespace mw {

// What a window tells about itself. `didMove` and `didResize` follow every frame change, by
// the user or by the program; `didChangeScreen` follows a change of the display that holds
// most of the window.
enum class WindowNotificationName {
    didMove,
    didResize,
    didChangeScreen,
    didResignMain,
    didMiniaturize,
    didDeminiaturize,
    didEnterFullScreen,
    didExitFullScreen,
    didChangeOcclusionState,
    willClose
};

// THREADING CONTRACT: plain value.
struct WindowNotification {
    WindowNotificationName name = WindowNotificationName::didMove;
    // For didChangeOcclusionState: whether any part of the window can be seen now.
    bool isOcclusionVisible = true;
};

}  // namespace mw

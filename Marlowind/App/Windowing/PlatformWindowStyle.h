#pragma once

#include <string>

namespace mw {

// What the window system needs to know to create one window or panel: its chrome, level and
// behaviour flags. The application's window classes build it from their WindowStyle.
//
// THREADING CONTRACT: plain value.
struct PlatformWindowStyle {
    // A floating, non-activating panel (clicking it does not activate the application) rather
    // than an ordinary window.
    bool isPanel = false;
    bool isTitled = false;
    bool isClosable = false;
    bool isResizable = false;
    // The content extends under the (transparent, hidden-title) title bar.
    bool fullSizeContentView = true;
    bool isNonactivatingPanel = true;
    bool isFloatingPanel = false;
    // Stacking level: 0 normal; higher levels stay above lower ones.
    int level = 0;
    bool isMovableByWindowBackground = false;
    bool acceptsMouseMovedEvents = false;
    // Shown on every workspace and beside full-screen windows.
    bool canJoinAllSpaces = true;
    bool isFullScreenAuxiliary = true;
    // Transparent, borderless look: clear background, not opaque, no shadow.
    bool isTransparent = true;
    bool hasShadow = false;
    // Clicks and pointer movement pass through to the windows below.
    bool ignoresMouseEvents = false;
    bool showsCloseButton = false;
    // Utility-window animations when shown and hidden.
    bool usesUtilityAnimations = true;
    // Stays on screen when the application is deactivated.
    bool hidesOnDeactivate = false;
    // Colour assets: the background (empty for clear) and the text fields' insertion point.
    std::string backgroundColorAsset;
    std::string insertionPointColorAsset;
    // The panel's identifier (its display name); empty for windows.
    std::string identifier;
};

}  // namespace mw

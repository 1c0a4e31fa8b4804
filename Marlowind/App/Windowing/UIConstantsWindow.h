#pragma once

#include "Foundation/Geometry/Size.h"

#include <array>
#include <string_view>

namespace mw::UIConstants {

// The identifiers of the application's windows, in their fixed order (allCases()).
//
// THREADING CONTRACT: constants and pure functions; usable from any thread.
enum class Window {
    unknown,
    recordSelection,
    grantAccess,
    overlay,
    areaOverlay,
    areaFrame,
    areaInfo,
    countdown,
    recording,
    settings,
    authorization,
    upload,
    device,
    deviceScreen
};

enum class WindowKind { window, panel };

// How the window of one identifier is made. A minimum size of 0 × 0 means "the toolkit's own".
struct WindowTraits {
    std::string_view displayName;
    WindowKind kind = WindowKind::window;
    int level = 0;
    bool isTitledAndClosable = false;
    bool isMovableByBackground = false;
    bool isResizable = false;
    bool acceptsMouseMovedEvents = false;
    fnd::Size minimumSize;
};

// Window levels the table uses: 0 normal, 1000 screen saver; 100, 1001 and 1002 as they stand.
inline constexpr int kNormalWindowLevel = 0;
inline constexpr int kScreenSaverWindowLevel = 1000;

const std::array<Window, 14>& allCases();
const WindowTraits& traits(Window window);
// "Unknown", "RecordSelection", ...: used in log messages and as a panel's identifier.
std::string_view displayName(Window window);
// The six main screens `latestWindow` follows and `reopen()` shows again.
bool isMainScreen(Window window);

}  // namespace mw::UIConstants

#pragma once

#include "Foundation/Geometry/Rect.h"
#include "Foundation/Reactive/Publisher.h"
#include "Marlowind/App/Windowing/ApplicationTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mw {

// One entry of the window server's list of on-screen windows.
struct WindowListEntry {
    // The window server's number of the window (on X11 the client window id).
    std::uint32_t windowNumber = 0;
    ProcessId ownerPid = 0;
    // 0 for ordinary application windows; docks, panels, menus and desktops lie on other layers.
    int layer = 0;
    // The window with the frame the window manager draws around it, in global points.
    fnd::Rect bounds;
};

// A running application as the desktop names it.
struct DesktopApplicationInfo {
    ProcessId processIdentifier = 0;
    // The desktop entry's name where one matches, else the window class, else the executable.
    std::string localizedName;
    // An icon theme name or an image file; empty when the application has none.
    std::string iconName;
    bool isHidden = false;
    // An application with ordinary windows (not a dock, panel or background service).
    bool isRegular = true;

    friend bool operator==(const DesktopApplicationInfo&, const DesktopApplicationInfo&) = default;
};

// One window of an application as the accessibility side describes it.
struct DesktopWindowInfo {
    std::uint32_t windowID = 0;
    ProcessId processIdentifier = 0;
    std::optional<std::string> title;
    std::optional<bool> isMinimized;
    // "AXStandardWindow" for an ordinary top-level window, "AXDialog", "AXFloatingWindow", ...
    // for others; absent when it cannot be told.
    std::optional<std::string> subrole;
};

// The list of windows changed (a window opened, closed, was restacked, moved or resized).
struct WindowListChange {};

// The desktop's windows and applications for the display and window watchers and the
// accessibility wrappers: the window server's list of on-screen windows, the running
// applications with their windows, and reading and changing a window's geometry.
//
// Implementations: SimDesktopWindows (scripted, for tests) and the X11 backend (EWMH).
//
// THREADING CONTRACT: main thread only; windowListChanges() delivers on the main thread.
class DesktopWindowsProtocol {
public:
    virtual ~DesktopWindowsProtocol() = default;

    // The on-screen windows, front to back; nullopt when the window server cannot be read.
    virtual std::optional<std::vector<WindowListEntry>> onScreenWindowList() = 0;
    virtual fnd::Publisher<WindowListChange> windowListChanges() const = 0;

    // Every running application that owns a window.
    virtual std::vector<DesktopApplicationInfo> runningApplications() = 0;
    virtual std::optional<DesktopApplicationInfo> application(ProcessId processIdentifier) = 0;
    // The application's windows, including minimised ones; nullopt when it cannot be asked.
    virtual std::optional<std::vector<DesktopWindowInfo>> windowsOf(
        ProcessId processIdentifier) = 0;
    virtual std::optional<DesktopWindowInfo> window(std::uint32_t windowID) = 0;

    // The window with its frame, in global points; nullopt when the window is gone.
    virtual std::optional<fnd::Rect> windowFrame(std::uint32_t windowID) = 0;
    // Asks the window manager to place the window (frame included) at `frame`, global points.
    // False when the window is gone.
    virtual bool setWindowFrame(std::uint32_t windowID, const fnd::Rect& frame) = 0;
};

}  // namespace mw

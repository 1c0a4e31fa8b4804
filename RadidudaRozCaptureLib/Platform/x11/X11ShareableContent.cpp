/*
 * Turns the server's monitors and window tree into the core's shareable displays, windows and
 * applications. read() refreshes the monitors and scale factor, anchors the coordinate space on
 * the first (primary) monitor, then fills the displays and the windows. readWindows also keeps, as
 * state, the frame-to-client map and the owners of unmanaged windows. read() merges those owners
 * into the application list after the window owners, and clientWindowFor and coordinateSpace
 * answer from the last read().
 */
#include "RadidudaRozCaptureLib/Platform/x11/X11ShareableContent.h"

#include "RadidudaRozCaptureLib/Platform/x11/X11WindowTree.h"

#include <fstream>

namespace rrc {

namespace {

// The process's short name from /proc/<pid>/comm; empty for a non-positive id or when the file
// cannot be read, since getline then leaves the string empty.
std::string executableName(pid_t processID) {
    if (processID <= 0) {
        return {};
    }
    std::ifstream comm("/proc/" + std::to_string(processID) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

}  // namespace

ShareableDisplay shareableDisplayOf(const X11Monitor& monitor, const X11CoordinateSpace& space) {
    ShareableDisplay display;
    display.displayID = monitor.id;
    display.frame = space.globalRect(monitor.pixels);
    const int scale = space.scaleFactor();
    // Points are pixels divided by the integer scale factor, so a 3840-pixel monitor at scale 2 is
    // 1920 points wide; the mode keeps both sizes.
    display.width = monitor.pixels.width / scale;
    display.height = monitor.pixels.height / scale;
    display.currentMode =
        DisplayMode{display.width, display.height, monitor.pixels.width, monitor.pixels.height};
    return display;
}

X11ShareableContent::X11ShareableContent(XcbConnection& connection) : connection_(connection) {}

ShareableContent X11ShareableContent::read(bool onScreenWindowsOnly) {
    monitors_ = readMonitors(connection_);
    scaleFactor_ = readDesktopScaleFactor(connection_);
    // readMonitors never returns an empty list, so front(), the primary monitor, is always there
    // to anchor global coordinates.
    coordinateSpace_.emplace(monitors_.front().pixels, scaleFactor_);
    ShareableContent content;
    content.displays = readDisplays();
    content.windows = readWindows(onScreenWindowsOnly);
    // Deduplicates by equality with a linear scan, keeping the order in which owners are first
    // seen.
    const auto addApplication = [&content](const RunningApplication& application) {
        if (std::find(content.applications.begin(), content.applications.end(), application) ==
            content.applications.end()) {
            content.applications.push_back(application);
        }
    };
    for (const ShareableWindow& window : content.windows) {
        if (window.owningApplication) {
            addApplication(*window.owningApplication);
        }
    }
    // Unmanaged windows (menus, bars that bypass the window manager) are no capture targets,
    // but their applications run and can be left out of a capture.
    for (const RunningApplication& application : unmanagedApplications_) {
        addApplication(application);
    }
    return content;
}

std::vector<ShareableDisplay> X11ShareableContent::readDisplays() {
    std::vector<ShareableDisplay> displays;
    for (const X11Monitor& monitor : monitors_) {
        displays.push_back(shareableDisplayOf(monitor, *coordinateSpace_));
    }
    return displays;
}

bool X11ShareableContent::isOnAnyDisplay(const PixelRect& pixels) const {
    for (const X11Monitor& monitor : monitors_) {
        if (!monitor.pixels.intersection(pixels).isEmpty()) {
            return true;
        }
    }
    return false;
}

std::vector<ShareableWindow> X11ShareableContent::readWindows(bool onScreenWindowsOnly) {
    X11WindowTree tree(connection_);
    const std::vector<X11TopLevel> topLevels = tree.topLevels();
    std::unordered_map<std::uint32_t, const X11TopLevel*> topLevelOfClient;
    clientOfFrame_.clear();
    for (const X11TopLevel& topLevel : topLevels) {
        // These pointers point into topLevels, which outlives every use of them in this function.
        topLevelOfClient[topLevel.client] = &topLevel;
        // Kept after this read returns, for clientWindowFor.
        clientOfFrame_[topLevel.window] = topLevel.client;
    }
    // Without an EWMH window manager every viewable top-level counts as a client.
    std::vector<xcb_window_t> stacking;
    if (auto clients = tree.clientStacking()) {
        stacking = std::move(*clients);
    } else {
        for (const X11TopLevel& topLevel : topLevels) {
            stacking.push_back(topLevel.client);
        }
    }
    unmanagedApplications_.clear();
    for (const X11TopLevel& topLevel : topLevels) {
        // Input-only windows are left out, as they show nothing.
        if (topLevel.viewable && topLevel.overrideRedirect && !topLevel.inputOnly) {
            const X11ClientProperties properties = tree.clientProperties(topLevel.client);
            if (properties.windowClass || properties.processID > 0) {
                unmanagedApplications_.push_back(
                    applicationOf(properties.windowClass, properties.processID));
            }
        }
    }
    std::vector<ShareableWindow> windows;
    // The stacking list runs bottom to top; the core lists front to back.
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        const auto found = topLevelOfClient.find(*it);
        // Stacking entries with no matching top-level are skipped.
        if (found == topLevelOfClient.end()) {
            continue;
        }
        const X11TopLevel& topLevel = *found->second;
        if (topLevel.inputOnly) {
            continue;
        }
        const X11ClientProperties properties = tree.clientProperties(*it);
        // isOnScreen is recorded even when off-screen windows are listed, so callers can tell the
        // two apart.
        const bool onScreen =
            topLevel.viewable && !properties.hidden && isOnAnyDisplay(topLevel.pixels);
        if (onScreenWindowsOnly && !onScreen) {
            continue;
        }
        ShareableWindow window;
        window.windowID = *it;
        // The rectangle is the top-level's, the window-manager frame when there is one, while
        // windowID stays the client.
        window.frame = coordinateSpace_->globalRect(topLevel.pixels);
        window.title = properties.title;
        if (properties.windowClass || properties.processID > 0) {
            window.owningApplication = applicationOf(properties.windowClass, properties.processID);
        }
        window.windowType = properties.windowType;
        window.isOnScreen = onScreen;
        windows.push_back(std::move(window));
    }
    return windows;
}

std::uint32_t X11ShareableContent::clientWindowFor(std::uint32_t windowID) const {
    const auto found = clientOfFrame_.find(windowID);
    // Ids that are not known frames, client ids included, come back unchanged.
    return found != clientOfFrame_.end() ? found->second : windowID;
}

RunningApplication X11ShareableContent::applicationOf(const std::optional<std::string>& windowClass,
                                                      pid_t processID) {
    RunningApplication application;
    application.processID = processID;
    const std::string executable = executableName(processID);
    // Example: class "Editor" with comm "editor-bin" gives identifier Editor and name editor-bin.
    // No class gives editor-bin for both, and an unknown process with class Editor gives Editor
    // for both.
    application.bundleIdentifier = windowClass && !windowClass->empty() ? *windowClass : executable;
    application.applicationName = !executable.empty() ? executable : application.bundleIdentifier;
    return application;
}

}  // namespace rrc

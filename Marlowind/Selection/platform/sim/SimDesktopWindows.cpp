/*
 * Implements the scripted test desktop. Script calls change applications_ and windows_ and then
 * send an empty change on changes_, while the protocol methods read the same two vectors. windows_
 * is kept front to back, so openWindow inserts at the front and onScreenWindowList reports windows
 * in that order after filtering. setWindowFrame records every request before looking the window
 * up, so requests for unknown windows are recorded as well.
 */
#include "Marlowind/Selection/platform/sim/SimDesktopWindows.h"

#include <algorithm>

namespace mw {

void SimDesktopWindows::addApplication(const DesktopApplicationInfo& application) {
    applications_.push_back(application);
}

// Every application with this process id is updated; the change is sent even when none matched.
void SimDesktopWindows::setApplicationHidden(ProcessId processIdentifier, bool hidden) {
    for (DesktopApplicationInfo& application : applications_) {
        if (application.processIdentifier == processIdentifier) {
            application.isHidden = hidden;
        }
    }
    changes_.send({});
}

void SimDesktopWindows::openWindow(const Window& window) {
    windows_.insert(windows_.begin(), window);
    changes_.send({});
}

void SimDesktopWindows::closeWindow(std::uint32_t windowID) {
    // Removes every window with this id; a change is sent even if none was removed.
    std::erase_if(windows_, [windowID](const Window& w) { return w.info.windowID == windowID; });
    changes_.send({});
}

void SimDesktopWindows::moveWindow(std::uint32_t windowID, const fnd::Rect& frame) {
    // An unknown id leaves every window as it was, but the change is still sent.
    if (Window* window = find(windowID)) {
        window->frame = frame;
    }
    changes_.send({});
}

void SimDesktopWindows::setMinimized(std::uint32_t windowID, bool minimized) {
    if (Window* window = find(windowID)) {
        window->info.isMinimized = minimized;
    }
    changes_.send({});
}

SimDesktopWindows::Window* SimDesktopWindows::find(std::uint32_t windowID) {
    for (Window& window : windows_) {
        if (window.info.windowID == windowID) {
            return &window;
        }
    }
    return nullptr;
}

std::optional<std::vector<WindowListEntry>> SimDesktopWindows::onScreenWindowList() {
    // Counted before the readable check, so failed reads count too.
    ++listReads_;
    if (!listReadable_) {
        return std::nullopt;
    }
    std::vector<WindowListEntry> list;
    for (const Window& window : windows_) {
        const auto owner = application(window.info.processIdentifier);
        // An unset isMinimized counts as not minimised, and a window whose process has no
        // registered application is still listed.
        if (!window.isOnScreen || window.info.isMinimized.value_or(false) ||
            (owner && owner->isHidden)) {
            continue;
        }
        list.push_back(
            {window.info.windowID, window.info.processIdentifier, window.layer, window.frame});
    }
    return list;
}

std::optional<DesktopApplicationInfo> SimDesktopWindows::application(ProcessId processIdentifier) {
    for (const DesktopApplicationInfo& application : applications_) {
        if (application.processIdentifier == processIdentifier) {
            return application;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<DesktopWindowInfo>> SimDesktopWindows::windowsOf(
    ProcessId processIdentifier) {
    // An unregistered process gives nullopt, while a registered one with no windows gives an empty
    // list.
    if (!application(processIdentifier)) {
        return std::nullopt;
    }
    std::vector<DesktopWindowInfo> windows;
    for (const Window& window : windows_) {
        if (window.info.processIdentifier == processIdentifier) {
            windows.push_back(window.info);
        }
    }
    return windows;
}

std::optional<DesktopWindowInfo> SimDesktopWindows::window(std::uint32_t windowID) {
    if (Window* found = find(windowID)) {
        return found->info;
    }
    return std::nullopt;
}

std::optional<fnd::Rect> SimDesktopWindows::windowFrame(std::uint32_t windowID) {
    if (Window* found = find(windowID)) {
        return found->frame;
    }
    return std::nullopt;
}

bool SimDesktopWindows::setWindowFrame(std::uint32_t windowID, const fnd::Rect& frame) {
    // Recorded before the lookup, so frameRequests() also shows requests that return false.
    frameRequests_.emplace_back(windowID, frame);
    Window* found = find(windowID);
    if (!found) {
        return false;
    }
    // Example: a request of {10, 20, 500, 400} has maxY 420; with a current height of 300 the
    // frame becomes {10, 120, current width, 300}, whose top is still at 420.
    if (found->keepsItsSize) {
        // The top edge moves where asked; the size stays.
        found->frame = fnd::Rect{frame.minX(), frame.maxY() - found->frame.height(),
                                 found->frame.width(), found->frame.height()};
    } else {
        found->frame = frame;
    }
    return true;
}

}  // namespace mw

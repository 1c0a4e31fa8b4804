/*
 * Wraps a running application and its desktop so its window lists can be read and filtered.
 * windows() reads the desktop once into a cache shared by all copies and rebuilds the window
 * values from it on every call. standardWindows() filters that list by index against the same
 * cache. regularApplications and allStandardWindows together produce the flat list of recordable
 * windows across applications.
 */
#include "Marlowind/Selection/AccessibilityApplication.h"

#include <utility>

namespace mw {

AccessibilityApplication::AccessibilityApplication(DesktopApplicationInfo runningApplication,
                                                   std::shared_ptr<DesktopWindowsProtocol> desktop)
    : runningApplication_(std::move(runningApplication)),
      desktop_(std::move(desktop)),
      cachedWindows_(std::make_shared<std::optional<std::vector<DesktopWindowInfo>>>()) {}

std::optional<std::vector<AccessibilityWindow>> AccessibilityApplication::windows() const {
    // A failed or empty read is not cached, so the next call asks the desktop again.
    if (!*cachedWindows_) {
        auto read = desktop_ ? desktop_->windowsOf(processIdentifier()) : std::nullopt;
        if (!read || read->empty()) {
            return std::nullopt;
        }
        *cachedWindows_ = std::move(read);
    }
    std::vector<AccessibilityWindow> windows;
    for (const DesktopWindowInfo& info : **cachedWindows_) {
        // Each window carries the desktop so it can read its own frame and title later.
        windows.emplace_back(info.windowID, info.processIdentifier, desktop_);
    }
    return windows;
}

std::optional<std::vector<AccessibilityWindow>> AccessibilityApplication::standardWindows() const {
    const auto all = windows();
    if (!all) {
        return std::nullopt;
    }
    std::vector<AccessibilityWindow> standard;
    // Indexing the cache is valid because windows() has just filled it and builds its list in the
    // same order. desktop_ is non-null here, because a cache exists only after a read through it.
    for (std::size_t index = 0; index < all->size(); ++index) {
        const DesktopWindowInfo& info = (**cachedWindows_)[index];
        // The owner is looked up by each window's own pid, not this application's.
        const auto owner = desktop_->application(info.processIdentifier);
        if (!owner || owner->isHidden) {
            continue;
        }
        if (info.isMinimized.value_or(false)) {
            continue;
        }
        // A window with no known subrole passes; only a known non-standard kind is dropped.
        if (info.subrole && *info.subrole != "AXStandardWindow") {
            continue;
        }
        standard.push_back((*all)[index]);
    }
    return standard;
}

std::vector<AccessibilityApplication> AccessibilityApplication::regularApplications(
    const std::shared_ptr<DesktopWindowsProtocol>& desktop) {
    std::vector<AccessibilityApplication> applications;
    if (!desktop) {
        return applications;
    }
    for (DesktopApplicationInfo& running : desktop->runningApplications()) {
        // Hidden applications and ones that are not regular are left out.
        if (!running.isHidden && running.isRegular) {
            applications.emplace_back(std::move(running), desktop);
        }
    }
    return applications;
}

std::vector<AccessibilityWindow> allStandardWindows(
    const std::vector<AccessibilityApplication>& applications) {
    std::vector<AccessibilityWindow> windows;
    for (const AccessibilityApplication& application : applications) {
        if (auto standard = application.standardWindows()) {
            windows.insert(windows.end(), standard->begin(), standard->end());
        }
    }
    return windows;
}

}  // namespace mw

#pragma once

#include "Marlowind/Selection/AccessibilityWindow.h"
#include "Marlowind/Selection/DesktopWindowsProtocol.h"

#include <memory>
#include <optional>
#include <vector>

namespace mw {

// A running application with its windows. The first successful read of its windows is kept:
// later reads answer from that list (a fresh object is built at every window-list refresh).
//
// THREADING CONTRACT: main thread only.
class AccessibilityApplication {
public:
    AccessibilityApplication(DesktopApplicationInfo runningApplication,
                             std::shared_ptr<DesktopWindowsProtocol> desktop);

    const DesktopApplicationInfo& runningApplication() const { return runningApplication_; }
    ProcessId processIdentifier() const { return runningApplication_.processIdentifier; }

    // Every window of the application; absent on error or when it has none.
    std::optional<std::vector<AccessibilityWindow>> windows() const;
    // The windows a user records: not minimised, of a shown application, ordinary top-level
    // windows (a window whose kind cannot be told counts). Absent when windows() is.
    std::optional<std::vector<AccessibilityWindow>> standardWindows() const;

    // The applications that are shown and have ordinary windows.
    static std::vector<AccessibilityApplication> regularApplications(
        const std::shared_ptr<DesktopWindowsProtocol>& desktop);

    friend bool operator==(const AccessibilityApplication& a, const AccessibilityApplication& b) {
        return a.runningApplication_ == b.runningApplication_;
    }

private:
    DesktopApplicationInfo runningApplication_;
    std::shared_ptr<DesktopWindowsProtocol> desktop_;
    // Shared so that copies of this application keep one cache.
    std::shared_ptr<std::optional<std::vector<DesktopWindowInfo>>> cachedWindows_;
};

// The standard windows of each application, joined in order.
std::vector<AccessibilityWindow> allStandardWindows(
    const std::vector<AccessibilityApplication>& applications);

}  // namespace mw

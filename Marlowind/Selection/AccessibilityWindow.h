#pragma once

#include "Foundation/Geometry/Rect.h"
#include "Marlowind/App/Windowing/ApplicationTypes.h"
#include "Marlowind/App/Windowing/Screen.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mw {

class AccessibilityApplication;
class DesktopWindowsProtocol;

// An application window as the desktop's accessibility side knows it: its number, its owner
// and the reads and changes of its geometry. Without a desktop (a window known only by number)
// every read is absent and every change fails.
//
// THREADING CONTRACT: a value; reads and changes go to the desktop and run on the main thread.
class AccessibilityWindow {
public:
    AccessibilityWindow() = default;
    AccessibilityWindow(std::uint32_t windowNumber, ProcessId owner,
                        std::shared_ptr<DesktopWindowsProtocol> desktop = nullptr);

    std::uint32_t windowID = 0;
    ProcessId processIdentifier = 0;

    // The window with its frame, global points; absent when it cannot be read.
    std::optional<fnd::Rect> frame() const;
    // Moves and resizes the window (frame included, global points). False when the current
    // geometry cannot be read.
    bool setFrame(const fnd::Rect& frame) const;
    // The display with the largest overlap; ties keep the earlier display.
    std::optional<Screen> screen(const std::vector<Screen>& screens) const;
    std::optional<std::string> title() const;
    std::optional<AccessibilityApplication> application() const;
    // Multi-line description for logs.
    std::string debugDescription() const;

    friend bool operator==(const AccessibilityWindow& a, const AccessibilityWindow& b) {
        return a.windowID == b.windowID;
    }

private:
    std::shared_ptr<DesktopWindowsProtocol> desktop_;
};

// The display of `screens` with the largest overlap with `frame`; ties keep the earlier one;
// absent when none overlaps.
std::optional<Screen> screenWithLargestOverlap(const fnd::Rect& frame,
                                               const std::vector<Screen>& screens);

}  // namespace mw

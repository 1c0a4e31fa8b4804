#include "RadidudaRozCaptureLib/CursorTracker/platform/x11/X11CursorTrackerFactory.h"

#include "Foundation/Concurrency/SerialQueue.h"

#include "RadidudaRozCaptureLib/Accessibility/platform/x11/X11WindowAccessibility.h"
#include "RadidudaRozCaptureLib/CursorTracker/CursorTracker.h"
#include "RadidudaRozCaptureLib/Input/platform/x11/X11Desktop.h"
#include "RadidudaRozCaptureLib/Input/platform/x11/X11InputMonitor.h"
#include "RadidudaRozCaptureLib/Input/platform/x11/XcursorThemeSource.h"
#include "RadidudaRozCaptureLib/Screenshots/StandardCursors.h"
#include "RadidudaRozCaptureLib/Screenshots/platform/x11/X11RegionGrabber.h"

#include <algorithm>

namespace rrc {

namespace {

// Keeps the desktop (and its connection) alive as long as the window tree that uses it.
class DesktopWindows final : public AccessibilityElementsProtocol {
public:
    explicit DesktopWindows(std::shared_ptr<X11Desktop> desktop)
        : desktop_(std::move(desktop)),
          windows_(desktop_->connection(), desktop_->coordinateSpace(),
                   fnd::DesktopSpace::ofScreens(desktop_->screenFrames())) {}

    AXUIElementRef systemWideElement() override { return windows_.systemWideElement(); }
    AXElementLookup elementAtPosition(float x, float y) override {
        return windows_.elementAtPosition(x, y);
    }

private:
    std::shared_ptr<X11Desktop> desktop_;
    X11WindowAccessibility windows_;
};

}  // namespace

CursorTrackerFactory makeX11CursorTrackerFactory(X11CursorTrackerOptions options) {
    CursorTracker::Platform platform;
    platform.makeServices = [options](std::shared_ptr<const ScreenRecorderConfig> config,
                                      fnd::DispatchQueue& queue) {
        auto desktop = std::make_shared<X11Desktop>(options.displayName);
        CursorTrackerServices services;
        // The tracker's queue is the host clock the events are stamped with.
        services.input = std::make_shared<X11InputMonitor>(options.displayName, queue, queue,
                                                           desktop->coordinateSpace());
        services.desktop = desktop;
        services.cursor = desktop;
        services.accessibility = options.makeAccessibility
                                     ? options.makeAccessibility(*desktop)
                                     : std::make_shared<DesktopWindows>(desktop);
        services.grabber = std::make_shared<X11RegionGrabber>(desktop, std::move(config));
        return services;
    };
    platform.loadStandardCursors = [displayName = options.displayName] {
        XcursorThemeSource theme(displayName);
        return loadStandardCursors(theme);
    };
    platform.makeQueue = [](const std::string& label) -> std::unique_ptr<fnd::DispatchQueue> {
        return std::make_unique<fnd::SerialQueue>(label);
    };
    return CursorTracker::factory(std::move(platform));
}

}  // namespace rrc

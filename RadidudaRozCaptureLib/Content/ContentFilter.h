#pragma once

#include "RadidudaRozCaptureLib/Content/RunningApplication.h"
#include "RadidudaRozCaptureLib/Content/ShareableDisplay.h"
#include "RadidudaRozCaptureLib/Content/ShareableWindow.h"

#include <optional>
#include <vector>

namespace rrc {

// What a screen stream captures: either a display without the windows of some applications
// (and with the windows handed over as `exceptingWindows`), or one window on its own,
// independent of any display (the mirroring window of an attached device).
//
// THREADING CONTRACT: plain value; copies may be used from any thread.
struct ContentFilter {
    enum class Kind { display, desktopIndependentWindow };

    Kind kind = Kind::display;
    // Set for Kind::display.
    std::optional<ShareableDisplay> display;
    std::vector<RunningApplication> excludingApplications;
    std::vector<ShareableWindow> exceptingWindows;
    // Set for Kind::desktopIndependentWindow.
    std::optional<ShareableWindow> window;

    static ContentFilter displayExcluding(ShareableDisplay display,
                                          std::vector<RunningApplication> applications,
                                          std::vector<ShareableWindow> exceptingWindows) {
        ContentFilter filter;
        filter.kind = Kind::display;
        filter.display = std::move(display);
        filter.excludingApplications = std::move(applications);
        filter.exceptingWindows = std::move(exceptingWindows);
        return filter;
    }

    static ContentFilter desktopIndependentWindow(ShareableWindow window) {
        ContentFilter filter;
        filter.kind = Kind::desktopIndependentWindow;
        filter.window = std::move(window);
        return filter;
    }
};

}  // namespace rrc

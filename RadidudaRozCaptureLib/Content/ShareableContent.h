#pragma once

#include "RadidudaRozCaptureLib/Content/RunningApplication.h"
#include "RadidudaRozCaptureLib/Content/ShareableDisplay.h"
#include "RadidudaRozCaptureLib/Content/ShareableWindow.h"

#include <vector>

namespace rrc {

// What can be captured right now: the displays (the primary one first), the on-screen windows
// (front to back) and the applications that own them.
//
// THREADING CONTRACT: plain value; copies may be used from any thread.
struct ShareableContent {
    std::vector<ShareableDisplay> displays;
    std::vector<ShareableWindow> windows;
    std::vector<RunningApplication> applications;

    // The display that shows most of `window`; the primary one when none shows any of it.
    // There must be at least one display.
    const ShareableDisplay& displayShowing(const ShareableWindow& window) const;
};

}  // namespace rrc

#pragma once

#include "Foundation/Geometry/Rect.h"
#include "RadidudaRozCaptureLib/Screenshots/ScreenshotImage.h"

#include <optional>

namespace rrc {

// Grabs a region of the desktop as the video shows it: the windows left out of the capture
// (excluded applications and windows) are left out of the picture too.
//
// THREADING CONTRACT: called on the main loop; a grab blocks until the picture is read.
class RegionGrabberProtocol {
public:
    virtual ~RegionGrabberProtocol() = default;
    // `globalTopLeftPoints`: global points, origin at the top-left corner of the tallest
    // screen's top edge, y down. Absent when nothing could be grabbed.
    virtual std::optional<ScreenshotImage> grabRegion(const fnd::Rect& globalTopLeftPoints) = 0;
};

}  // namespace rrc

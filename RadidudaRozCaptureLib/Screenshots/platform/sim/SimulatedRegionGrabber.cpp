/*
 * Simulates a region grab: it records every requested rectangle, then returns nothing while set to
 * fail, or an image of the rectangle's size times the scale with every byte set to 0x80.
 */
#include "RadidudaRozCaptureLib/Screenshots/platform/sim/SimulatedRegionGrabber.h"

namespace rrc {

std::optional<ScreenshotImage> SimulatedRegionGrabber::grabRegion(
    const fnd::Rect& globalTopLeftPoints) {
    regions_.push_back(globalTopLeftPoints);
    if (failing_) {
        return std::nullopt;
    }
    ScreenshotImage image;
    // Point sizes are truncated before scaling, so a 10.7-point-wide region at scale 2 gives 20
    // pixels.
    image.widthPixels = static_cast<int>(globalTopLeftPoints.width()) * scale_;
    image.heightPixels = static_cast<int>(globalTopLeftPoints.height()) * scale_;
    image.rgba.assign(static_cast<std::size_t>(image.widthPixels) * image.heightPixels * 4, 0x80);
    return image;
}

}  // namespace rrc

#pragma once

#include "RadidudaRozCaptureLib/Screenshots/RegionGrabberProtocol.h"

#include <vector>

namespace rrc {

// Grabs from a scripted desktop of one colour at `scale` pixels per point, and records every
// region asked for. fail() makes the next grabs return nothing.
//
// THREADING CONTRACT: used on the test's thread.
class SimulatedRegionGrabber final : public RegionGrabberProtocol {
public:
    explicit SimulatedRegionGrabber(int scale = 1) : scale_(scale) {}

    std::optional<ScreenshotImage> grabRegion(const fnd::Rect& globalTopLeftPoints) override;

    void setFailing(bool failing) { failing_ = failing; }
    const std::vector<fnd::Rect>& regions() const { return regions_; }

private:
    int scale_;
    bool failing_ = false;
    std::vector<fnd::Rect> regions_;
};

}  // namespace rrc

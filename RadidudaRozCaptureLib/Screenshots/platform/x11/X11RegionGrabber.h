#pragma once

#include "RadidudaRozCaptureLib/Config/ScreenRecorderConfig.h"
#include "RadidudaRozCaptureLib/Input/platform/x11/X11Desktop.h"
#include "RadidudaRozCaptureLib/Platform/x11/ExcludedWindowCompositor.h"
#include "RadidudaRozCaptureLib/Platform/x11/ShmCanvas.h"
#include "RadidudaRozCaptureLib/Screenshots/RegionGrabberProtocol.h"

#include <memory>

namespace rrc {

// Grabs screenshots from the X server the way the video stream sees the desktop: a shared
// memory grab of the root window with the excluded applications' and windows' pixels replaced
// by what lies beneath them (the video's own recomposition). The compositor covers the whole
// display of the capture and is made once, on the first grab; each grab gets a shared-memory
// canvas of its own size, given back after it: a click's picture is small, and a canvas of the
// whole display kept for the two previews would hold its pixels (8 MB at 1920 x 1080) through
// the whole recording.
//
// THREADING CONTRACT: the cursor tracker's queue only (it uses the desktop's connection).
class X11RegionGrabber final : public RegionGrabberProtocol {
public:
    X11RegionGrabber(std::shared_ptr<X11Desktop> desktop,
                     std::shared_ptr<const ScreenRecorderConfig> config);
    ~X11RegionGrabber() override;

    std::optional<ScreenshotImage> grabRegion(const fnd::Rect& globalTopLeftPoints) override;

private:
    void prepare();

    std::shared_ptr<X11Desktop> desktop_;
    std::shared_ptr<const ScreenRecorderConfig> config_;
    PixelRect bounds_;
    std::unique_ptr<ExcludedWindowCompositor> compositor_;
};

}  // namespace rrc

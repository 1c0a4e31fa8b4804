#pragma once

#include "Foundation/Geometry/Size.h"
#include "RadidudaRozCaptureLib/Config/ScreenRecorderConfig.h"
#include "RadidudaRozCaptureLib/Input/DesktopPointerProtocol.h"
#include "RadidudaRozCaptureLib/Screenshots/RegionGrabberProtocol.h"
#include "RadidudaRozCaptureLib/Screenshots/ScreenshotCapturerProtocol.h"

#include <memory>
#include <optional>

namespace rrc {

// The capturer that grabs regions in global top-left-based points (the window-list way):
// the cursor area is 420 x 200 points around the pointer, kept on the pointer's screen and
// cut down to the captured region; the full picture is the captured region itself.
//
// THREADING CONTRACT: the cursor tracker's queue only; grabs synchronously and completes
// before returning.
class ScreenshotCapturer final : public ScreenshotCapturerProtocol {
public:
    static constexpr fnd::Size cursorAreaSize{420, 200};

    ScreenshotCapturer(std::shared_ptr<const ScreenRecorderConfig> recorderConfig,
                       std::shared_ptr<RegionGrabberProtocol> grabber,
                       std::shared_ptr<const DesktopPointerProtocol> desktop);

    void captureCursorArea(const MouseLocation& location, Completion completion) override;
    void captureFullscreen(Completion completion) override;

    // The cursor area on the pointer's screen, in global top-left-based points, before it is
    // cut down to the captured region.
    static std::optional<fnd::Rect> cursorArea(const MouseLocation& location);

private:
    std::shared_ptr<const ScreenRecorderConfig> recorderConfig_;
    std::shared_ptr<RegionGrabberProtocol> grabber_;
    std::shared_ptr<const DesktopPointerProtocol> desktop_;
};

}  // namespace rrc

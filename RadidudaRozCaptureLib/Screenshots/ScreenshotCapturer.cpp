/*
 * Computes grab rectangles in global top-left-based points and hands them to the region grabber.
 * For clicks this is a fixed-size area around the pointer, cut to the captured region; for
 * previews it is the whole captured region. Each completion is called synchronously, and
 * captureCursorArea does not call it at all when there is nothing to grab.
 */
#include "RadidudaRozCaptureLib/Screenshots/ScreenshotCapturer.h"

#include "Foundation/Geometry/DesktopSpace.h"

#include <algorithm>

namespace rrc {

ScreenshotCapturer::ScreenshotCapturer(std::shared_ptr<const ScreenRecorderConfig> recorderConfig,
                                       std::shared_ptr<RegionGrabberProtocol> grabber,
                                       std::shared_ptr<const DesktopPointerProtocol> desktop)
    : recorderConfig_(std::move(recorderConfig)),
      grabber_(std::move(grabber)),
      desktop_(std::move(desktop)) {}

std::optional<fnd::Rect> ScreenshotCapturer::cursorArea(const MouseLocation& location) {
    if (!location.relativeToScreenTopBased || !location.screenOfCursor) {
        return std::nullopt;
    }
    const fnd::Rect& screen = *location.screenOfCursor;
    const fnd::Point pointer = *location.relativeToScreenTopBased;
    // The area is centred on the pointer, then pushed back onto the screen: on a 1440 x 900
    // screen, a pointer at (1400, 880) gives x = min(1190, 1020) = 1020 and y = min(780, 700) =
    // 700.
    double x = std::max(pointer.x - cursorAreaSize.width / 2, 0.0);
    double y = std::max(pointer.y - cursorAreaSize.height / 2, 0.0);
    x = std::min(x, screen.width() - cursorAreaSize.width);
    y = std::min(y, screen.height() - cursorAreaSize.height);
    // The local offset is moved into global top-left space by adding the origin of the screen's
    // frame, flipped with location.maxScreenHeight.
    const fnd::Rect screenTop = fnd::DesktopSpace(location.maxScreenHeight).flipped(screen);
    return fnd::Rect(x + screenTop.minX(), y + screenTop.minY(), cursorAreaSize.width,
                     cursorAreaSize.height);
}

void ScreenshotCapturer::captureCursorArea(const MouseLocation& location, Completion completion) {
    // Both the pointer test and the cut are done in global top-left-based points, so a crop
    // rectangle (display-relative) and a pointer on another screen compare correctly.
    const fnd::Rect region =
        recorderConfig_->capturedRegion(fnd::DesktopSpace(location.maxScreenHeight));
    const auto area = cursorArea(location);
    if (!area || !location.accessibilityGlobalInPoint ||
        !region.contains(*location.accessibilityGlobalInPoint)) {
        return;
    }
    const fnd::Rect part = area->intersection(region);
    if (part.isEmpty()) {
        return;
    }
    completion(grabber_->grabRegion(part));
}

void ScreenshotCapturer::captureFullscreen(Completion completion) {
    const fnd::Rect region =
        recorderConfig_->capturedRegion(fnd::DesktopSpace::ofScreens(desktop_->screenFrames()));
    // An empty captured region still completes, with no picture.
    if (region.isEmpty()) {
        completion(std::nullopt);
        return;
    }
    completion(grabber_->grabRegion(region));
}

}  // namespace rrc

#include "RadidudaRozCaptureLib/Screenshots/ScreenshotCapturer.h"

#include <algorithm>

namespace rrc {

namespace {

// A global bottom-left-based rectangle in global top-left-based points.
fnd::Rect topBased(const fnd::Rect& frame, double maxScreenHeight) {
    return fnd::Rect(frame.minX(), maxScreenHeight - frame.maxY(), frame.width(), frame.height());
}

double maxHeightOf(const std::vector<fnd::Rect>& screens) {
    double height = 0;
    for (const fnd::Rect& screen : screens) {
        height = std::max(height, screen.height());
    }
    return height;
}

}  // namespace

ScreenshotCapturer::ScreenshotCapturer(std::shared_ptr<const ScreenRecorderConfig> recorderConfig,
                                       std::shared_ptr<RegionGrabberProtocol> grabber,
                                       std::shared_ptr<const DesktopPointerProtocol> desktop)
    : recorderConfig_(std::move(recorderConfig)),
      grabber_(std::move(grabber)),
      desktop_(std::move(desktop)) {}

std::optional<fnd::Rect> ScreenshotCapturer::captureRegion(double maxScreenHeight) const {
    const ScreenRecorderConfig& config = *recorderConfig_;
    if (config.captureType == CaptureType::device && config.captureWindow) {
        return topBased(config.captureWindow->frame, maxScreenHeight);
    }
    const fnd::Rect display = topBased(config.captureDisplay.frame, maxScreenHeight);
    if (config.captureCropRect) {
        // The crop rectangle is relative to the display's top-left corner.
        return config.captureCropRect->offsetBy(display.minX(), display.minY());
    }
    return display;
}

std::optional<fnd::Rect> ScreenshotCapturer::cursorArea(const MouseLocation& location) {
    if (!location.relativeToScreenTopBased || !location.screenOfCursor) {
        return std::nullopt;
    }
    const fnd::Rect& screen = *location.screenOfCursor;
    const fnd::Point pointer = *location.relativeToScreenTopBased;
    double x = std::max(pointer.x - cursorAreaSize.width / 2, 0.0);
    double y = std::max(pointer.y - cursorAreaSize.height / 2, 0.0);
    x = std::min(x, screen.width() - cursorAreaSize.width);
    y = std::min(y, screen.height() - cursorAreaSize.height);
    const fnd::Rect screenTop = topBased(screen, location.maxScreenHeight);
    return fnd::Rect(x + screenTop.minX(), y + screenTop.minY(), cursorAreaSize.width,
                     cursorAreaSize.height);
}

void ScreenshotCapturer::captureCursorArea(const MouseLocation& location, Completion completion) {
    // Both the pointer test and the cut are done in global top-left-based points, so a crop
    // rectangle (display-relative) and a pointer on another screen compare correctly.
    const auto region = captureRegion(location.maxScreenHeight);
    const auto area = cursorArea(location);
    if (!region || !area || !location.accessibilityGlobalInPoint ||
        !region->contains(*location.accessibilityGlobalInPoint)) {
        return;
    }
    const fnd::Rect part = area->intersection(*region);
    if (part.isEmpty()) {
        return;
    }
    completion(grabber_->grabRegion(part));
}

void ScreenshotCapturer::captureFullscreen(Completion completion) {
    const auto region = captureRegion(maxHeightOf(desktop_->screenFrames()));
    if (!region || region->isEmpty()) {
        completion(std::nullopt);
        return;
    }
    completion(grabber_->grabRegion(*region));
}

}  // namespace rrc

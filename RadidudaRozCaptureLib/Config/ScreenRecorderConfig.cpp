#include "RadidudaRozCaptureLib/Config/ScreenRecorderConfig.h"

#include "Foundation/Geometry/DesktopSpace.h"

#include "RadidudaRozCaptureLib/Diagnostics/ConsoleOutput.h"
#include "RadidudaRozCaptureLib/Diagnostics/PrintedValue.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace rrc {

namespace {

// A size that is not a finite positive number would make the video size meaningless; such a
// capture gets a zero size, which the video writer then refuses with a clear error.
double sanitizedPoints(double points) {
    return std::isfinite(points) && points > 0.0 ? points : 0.0;
}

// The display's pixels per point, by integer division (a 1.5x mode gives 1). A mode without
// width, or one with fewer pixels than points, leaves the factor at 1.
int scaleFactorOf(const ShareableDisplay& display) {
    if (!display.currentMode) {
        return 1;
    }
    const DisplayMode& mode = *display.currentMode;
    ConsoleOutput::printLine("mode.pixelWidth " + std::to_string(mode.pixelWidth));
    if (mode.width <= 0) {
        return 1;
    }
    return std::max(1, mode.pixelWidth / mode.width);
}

struct OutputSize {
    int width;
    int height;
};

// Pixels of the captured region, scaled down to fit 4096 x 2304 with the aspect ratio kept and
// truncated (not rounded) to whole pixels.
OutputSize fitOutputSize(double captureWidth, double captureHeight, int scaleFactor) {
    double width = captureWidth * scaleFactor;
    double height = captureHeight * scaleFactor;
    const double ratio = std::max(width / ScreenRecorderConfig::kMaxOutputWidth,
                                  height / ScreenRecorderConfig::kMaxOutputHeight);
    if (ratio > 1.0) {
        width /= ratio;
        height /= ratio;
    }
    return OutputSize{static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace

ScreenRecorderConfig::ScreenRecorderConfig(CaptureType type, Options options)
    : captureType(type),
      outputDirectory(std::move(options.outputDirectory)),
      captureDisplay(std::move(options.captureDisplay)),
      excludedApps(std::move(options.excludedApps)),
      excludedWindows(std::move(options.excludedWindows)),
      showsCursor(options.showsCursor),
      microphoneUid(std::move(options.microphoneUid)),
      ownHotKeys(std::move(options.ownHotKeys)) {}

fnd::Rect ScreenRecorderConfig::capturedRegion(const fnd::DesktopSpace& desktop) const {
    if (captureType == CaptureType::device && captureWindow) {
        return desktop.flipped(captureWindow->frame);
    }
    if (captureCropRect) {
        return desktop.flipped(
            fnd::DesktopSpace::globalFromTopLeft(*captureCropRect, captureDisplay.frame));
    }
    return desktop.flipped(captureDisplay.frame);
}

std::shared_ptr<ScreenRecorderConfig> ScreenRecorderConfig::display(Options options) {
    std::shared_ptr<ScreenRecorderConfig> config(
        new ScreenRecorderConfig(CaptureType::display, std::move(options)));
    config->captureWidth = config->captureDisplay.width;
    config->captureHeight = config->captureDisplay.height;
    config->calculateVideoParams();
    return config;
}

std::shared_ptr<ScreenRecorderConfig> ScreenRecorderConfig::window(Options options,
                                                                   ShareableWindow captureWindow) {
    std::shared_ptr<ScreenRecorderConfig> config(
        new ScreenRecorderConfig(CaptureType::window, std::move(options)));
    const fnd::Rect windowFrame = captureWindow.frame;
    const fnd::Rect displayFrame = config->captureDisplay.frame;
    config->captureWidth = windowFrame.width();
    config->captureHeight = windowFrame.height();
    // Both frames are global with y upwards; the crop is measured from the display's top-left
    // corner with y downwards.
    config->captureCropRect = fnd::DesktopSpace::relativeToTopLeft(windowFrame, displayFrame);
    config->captureWindow = std::move(captureWindow);
    config->calculateVideoParams();
    return config;
}

std::shared_ptr<ScreenRecorderConfig> ScreenRecorderConfig::area(Options options, fnd::Rect rect) {
    std::shared_ptr<ScreenRecorderConfig> config(
        new ScreenRecorderConfig(CaptureType::area, std::move(options)));
    config->captureWidth = rect.width();
    config->captureHeight = rect.height();
    config->captureCropRect = rect;
    config->calculateVideoParams();
    return config;
}

std::shared_ptr<ScreenRecorderConfig> ScreenRecorderConfig::device(
    Options options, ShareableWindow mirroringWindow) {
    std::shared_ptr<ScreenRecorderConfig> config(
        new ScreenRecorderConfig(CaptureType::device, std::move(options)));
    config->captureWidth = mirroringWindow.frame.width();
    config->captureHeight = mirroringWindow.frame.height();
    config->captureWindow = std::move(mirroringWindow);
    config->includeChildWindows = false;
    config->calculateVideoParams();
    return config;
}

void ScreenRecorderConfig::calculateVideoParams() {
    retinaScaleFactor = scaleFactorOf(captureDisplay);
    const OutputSize size = fitOutputSize(sanitizedPoints(captureWidth),
                                          sanitizedPoints(captureHeight), retinaScaleFactor);
    outputWidth = size.width;
    outputHeight = size.height;

    ConsoleOutput::printLine(
        "Calculate video params: retinaScaleFactor=" + printedOptional(retinaScaleFactor) +
        ", videoWidth=" + std::to_string(outputWidth) + ", videoHeight=" +
        std::to_string(outputHeight) + ", captureWidth=" + printedDouble(captureWidth) +
        ", captureHeight=" + printedDouble(captureHeight));

    videoOutputSettings.codec = VideoCodecType::h264;
    videoOutputSettings.width = outputWidth;
    videoOutputSettings.height = outputHeight;
    // The product of the two integers first, then the factor, as a double.
    const auto pixels = static_cast<std::int64_t>(outputWidth) * outputHeight;
    videoOutputSettings.compressionProperties.averageBitRate = static_cast<double>(pixels) * 11.0;
    videoOutputSettings.compressionProperties.maxKeyFrameInterval = 30;
    videoOutputSettings.compressionProperties.profileLevel = H264ProfileLevel::highAutoLevel;
    videoOutputSettings.compressionProperties.allowFrameReordering = false;

    streamConfiguration = StreamConfiguration{};
    streamConfiguration.queueDepth = 6;
    streamConfiguration.showsCursor = showsCursor;
    streamConfiguration.minimumFrameInterval = fnd::MediaTime::make(1, 30);
    streamConfiguration.width = outputWidth;
    streamConfiguration.height = outputHeight;
    streamConfiguration.captureResolution = CaptureResolution::best;
    streamConfiguration.sourceRect = captureCropRect;
    streamConfiguration.includeChildWindows = includeChildWindows;
}

ContentFilter ScreenRecorderConfig::contentFilter() const {
    if (captureType == CaptureType::device && captureWindow) {
        return ContentFilter::desktopIndependentWindow(*captureWindow);
    }
    return ContentFilter::displayExcluding(
        captureDisplay, excludedApps.value_or(std::vector<RunningApplication>{}), excludedWindows);
}

}  // namespace rrc

#include "RadidudaRozCaptureLib/Screenshots/ScreenshotManager.h"

#include "RadidudaRozCaptureLib/Diagnostics/ConsoleOutput.h"
#include "RadidudaRozCaptureLib/Manifest/OutputFolder.h"
#include "RadidudaRozCaptureLib/Screenshots/PngEncoder.h"

#include <algorithm>

namespace rrc {

ScreenshotManager::ScreenshotManager(std::shared_ptr<const ScreenRecorderConfig> recorderConfig,
                                     std::unique_ptr<ScreenshotCapturerProtocol> capturer,
                                     fnd::MainLoop& mainLoop)
    : recorderConfig_(std::move(recorderConfig)),
      capturer_(std::move(capturer)),
      mainLoop_(mainLoop),
      self_(std::make_shared<ScreenshotManager*>(this)) {}

ScreenshotManager::~ScreenshotManager() {
    cancelTimer();
}

void ScreenshotManager::start(fnd::MediaTime at) {
    if (mediaTiming_.isStarted()) {
        return;
    }
    mediaTiming_.startTime = at;
    scheduleNextPreview();
}

void ScreenshotManager::pause(fnd::MediaTime at) {
    if (!mediaTiming_.isStarted() || mediaTiming_.isPaused()) {
        return;
    }
    mediaTiming_.pause(at);
    cancelTimer();
}

void ScreenshotManager::resume(fnd::MediaTime at) {
    if (!mediaTiming_.isPaused() || !(at > mediaTiming_.pauseTime)) {
        return;
    }
    mediaTiming_.resume(at);
    scheduleNextPreview();
}

void ScreenshotManager::stop() {
    mediaTiming_ = MediaTiming{};
    cancelTimer();
    delegate_ = nullptr;
}

void ScreenshotManager::cancelTimer() {
    timer_.cancel();
    timer_ = fnd::WorkItem();
}

void ScreenshotManager::scheduleNextPreview() {
    if (fullscreenTimestamps_.empty()) {
        return;
    }
    const double timestamp = fullscreenTimestamps_.front();
    const fnd::MediaTime now = fnd::MediaTime::fromHostTime(mainLoop_.now());
    const double delaySeconds = timestamp - mediaTiming_.elapsed(now).seconds();
    cancelTimer();
    std::weak_ptr<ScreenshotManager*> weakSelf = self_;
    // A negative delay fires at once.
    timer_ = mainLoop_.asyncAfter(delaySeconds, [weakSelf, timestamp] {
        if (const auto self = weakSelf.lock()) {
            (*self)->takePreview(timestamp);
        }
    });
}

void ScreenshotManager::takePreview(double timestampSeconds) {
    std::weak_ptr<ScreenshotManager*> weakSelf = self_;
    capturer_->captureFullscreen(
        [weakSelf, timestampSeconds](std::optional<ScreenshotImage> image) {
            const auto self = weakSelf.lock();
            if (!self || !image) {
                return;
            }
            ScreenshotManager& manager = **self;
            const auto info = manager.saveScreenshot(
                *image, OutputFolder::previewFileName(timestampSeconds), std::nullopt, true);
            if (!info) {
                return;
            }
            auto& stamps = manager.fullscreenTimestamps_;
            stamps.erase(std::remove(stamps.begin(), stamps.end(), timestampSeconds), stamps.end());
            if (manager.delegate_ != nullptr) {
                manager.delegate_->screenshotManagerDidSave(*info);
            }
            manager.scheduleNextPreview();
        });
}

void ScreenshotManager::captureClick(const MouseLocation& location, std::int64_t timeMs,
                                     Deliver deliver) {
    std::weak_ptr<ScreenshotManager*> weakSelf = self_;
    capturer_->captureCursorArea(location, [weakSelf, timeMs, deliver = std::move(deliver)](
                                               std::optional<ScreenshotImage> image) {
        const auto self = weakSelf.lock();
        if (!self || !image) {
            return;
        }
        if (const auto info = (*self)->saveScreenshot(
                *image, OutputFolder::screenshotFileName(timeMs), timeMs, false)) {
            deliver(*info);
        }
    });
}

std::optional<FileInfo> ScreenshotManager::saveScreenshot(const ScreenshotImage& image,
                                                          const std::string& filename,
                                                          std::optional<std::int64_t> time,
                                                          bool isPreview) {
    const std::string path = OutputFolder::pathOf(recorderConfig_->outputDirectory, filename);
    const std::size_t expectedBytes = static_cast<std::size_t>(std::max(image.widthPixels, 0)) *
                                      static_cast<std::size_t>(std::max(image.heightPixels, 0)) * 4;
    const auto png =
        image.rgba.size() == expectedBytes
            ? PngEncoder::encodeRgba(image.rgba.data(), image.widthPixels, image.heightPixels)
            : std::nullopt;
    if (!png) {
        ConsoleOutput::printLine("Error: Unable to convert screenshot to PNG data.");
        return std::nullopt;
    }
    if (const auto failure = PngEncoder::writeFile(path, *png)) {
        ConsoleOutput::printLine("Error: Unable to save screenshot to file. " + *failure);
        return std::nullopt;
    }
    ConsoleOutput::printLine("Screenshot saved to: " + filename);
    FileInfo info;
    info.filename = filename;
    info.type = std::string(isPreview ? OutputFolder::kPreviewType : OutputFolder::kScreenshotType);
    info.width = image.widthPixels;
    info.height = image.heightPixels;
    info.time = time;
    return info;
}

}  // namespace rrc

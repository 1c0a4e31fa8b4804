/*
 * Takes click screenshots and timed fullscreen previews, encodes them to PNG and writes them into
 * the output folder, on an image queue when one is given or inline otherwise. Previews follow
 * fullscreenTimestamps_ against the manager's own MediaTiming: start and resume schedule a timer
 * for the first remaining timestamp, a successful save removes it and schedules the next, and
 * pause and stop cancel the timer. Every asynchronous callback holds a weak pointer to self_, so a
 * callback that fires after the manager is destroyed does nothing.
 */
#include "RadidudaRozCaptureLib/Screenshots/ScreenshotManager.h"

#include "RadidudaRozCaptureLib/Diagnostics/ConsoleOutput.h"
#include "RadidudaRozCaptureLib/Manifest/OutputFolder.h"
#include "RadidudaRozCaptureLib/Screenshots/PngEncoder.h"

#include <algorithm>

namespace rrc {

ScreenshotManager::ScreenshotManager(std::shared_ptr<const ScreenRecorderConfig> recorderConfig,
                                     std::unique_ptr<ScreenshotCapturerProtocol> capturer,
                                     fnd::DispatchQueue& queue, fnd::DispatchQueue* imageQueue)
    : recorderConfig_(std::move(recorderConfig)),
      capturer_(std::move(capturer)),
      queue_(queue),
      imageQueue_(imageQueue),
      sequence_(queue),
      self_(std::make_shared<ScreenshotManager*>(this)) {}

ScreenshotManager::~ScreenshotManager() {
    cancelTimer();
}

void ScreenshotManager::start(fnd::MediaTime at) {
    sequence_.check("ScreenshotManager::start");
    // A second start is ignored, so the first start time stays.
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
    // Resume is ignored unless the manager is paused and the time is strictly after the pause
    // time; a resume at or before it would give the pause no positive length.
    if (!mediaTiming_.isPaused() || !(at > mediaTiming_.pauseTime)) {
        return;
    }
    mediaTiming_.resume(at);
    scheduleNextPreview();
}

void ScreenshotManager::stop() {
    // Resetting the timing makes isStarted false, so a later pause or resume, or a preview that
    // finishes its save, schedules nothing; clearing the delegate stops the save notices.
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
    const fnd::MediaTime now = fnd::MediaTime::fromHostTime(queue_.now());
    // The delay is the distance from the recording time now to the timestamp: a timestamp of 5.0 s
    // at 3.2 s elapsed fires in 1.8 s.
    const double delaySeconds = timestamp - mediaTiming_.elapsed(now).seconds();
    // Only one timer is kept: any pending one is cancelled before the new one replaces it.
    cancelTimer();
    std::weak_ptr<ScreenshotManager*> weakSelf = self_;
    // A negative delay fires at once.
    timer_ = queue_.asyncAfter(delaySeconds, [weakSelf, timestamp] {
        if (const auto self = weakSelf.lock()) {
            (*self)->takePreview(timestamp);
        }
    });
}

void ScreenshotManager::takePreview(double timestampSeconds) {
    sequence_.check("ScreenshotManager::takePreview");
    std::weak_ptr<ScreenshotManager*> weakSelf = self_;
    capturer_->captureFullscreen(
        [weakSelf, timestampSeconds](std::optional<ScreenshotImage> image) {
            const auto self = weakSelf.lock();
            // A failed grab saves nothing and so schedules no further preview.
            if (!self || !image) {
                return;
            }
            (*self)->save(std::move(*image), OutputFolder::previewFileName(timestampSeconds),
                          std::nullopt, true,
                          [weakSelf, timestampSeconds](const std::optional<FileInfo>& info) {
                              if (const auto manager = weakSelf.lock()) {
                                  (*manager)->previewSaved(timestampSeconds, info);
                              }
                          });
        });
}

void ScreenshotManager::previewSaved(double timestampSeconds, const std::optional<FileInfo>& info) {
    sequence_.check("ScreenshotManager::previewSaved");
    if (!info) {
        return;
    }
    auto& stamps = fullscreenTimestamps_;
    // The timestamp is removed only after its file was saved, so the next schedule moves on to the
    // following one.
    stamps.erase(std::remove(stamps.begin(), stamps.end(), timestampSeconds), stamps.end());
    if (delegate_ != nullptr) {
        delegate_->screenshotManagerDidSave(*info);
    }
    // A preview whose encoding outlasted a pause or the recording schedules nothing more:
    // resume schedules the next one.
    if (mediaTiming_.isStarted() && !mediaTiming_.isPaused()) {
        scheduleNextPreview();
    }
}

void ScreenshotManager::save(ScreenshotImage image, std::string filename,
                             std::optional<std::int64_t> time, bool isPreview, Saved saved) {
    const std::string folder = recorderConfig_->outputDirectory;
    // Without an image queue, the encode and write run here and saved is called before save
    // returns.
    if (imageQueue_ == nullptr) {
        saved(saveScreenshot(folder, image, filename, time, isPreview));
        return;
    }
    fnd::DispatchQueue& back = queue_;
    imageQueue_->async([&back, folder, image = std::move(image), filename = std::move(filename),
                        time, isPreview, saved = std::move(saved)] {
        auto info = saveScreenshot(folder, image, filename, time, isPreview);
        // The result is sent back to queue_, so in this case too saved runs on the manager's
        // queue.
        back.async([saved, info = std::move(info)] { saved(info); });
    });
}

void ScreenshotManager::captureClick(const MouseLocation& location, std::int64_t timeMs,
                                     Deliver deliver) {
    sequence_.check("ScreenshotManager::captureClick");
    std::weak_ptr<ScreenshotManager*> weakSelf = self_;
    capturer_->captureCursorArea(location, [weakSelf, timeMs, deliver = std::move(deliver)](
                                               std::optional<ScreenshotImage> image) {
        const auto self = weakSelf.lock();
        if (!self || !image) {
            return;
        }
        // The entry still goes to the tracker after a stop (a capture that was running).
        (*self)->save(std::move(*image), OutputFolder::screenshotFileName(timeMs), timeMs, false,
                      [deliver](const std::optional<FileInfo>& info) {
                          // Only a saved file is delivered; saveScreenshot has already reported a
                          // failed encode or write on the console.
                          if (info) {
                              deliver(*info);
                          }
                      });
    });
}

std::optional<FileInfo> ScreenshotManager::saveScreenshot(const std::string& outputDirectory,
                                                          const ScreenshotImage& image,
                                                          const std::string& filename,
                                                          std::optional<std::int64_t> time,
                                                          bool isPreview) {
    const std::string path = OutputFolder::pathOf(outputDirectory, filename);
    // Negative sizes count as zero so that they cannot wrap the product. An 840 x 400 picture must
    // carry 840 * 400 * 4 = 1,344,000 bytes, and any other length is reported as a conversion
    // failure.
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
    // Clicks carry their time in milliseconds; previews have none.
    info.time = time;
    return info;
}

}  // namespace rrc

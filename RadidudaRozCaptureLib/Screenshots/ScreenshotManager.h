#pragma once

#include "Foundation/Concurrency/DispatchQueue.h"
#include "Foundation/Concurrency/SequenceChecker.h"
#include "Foundation/Concurrency/WorkItem.h"
#include "RadidudaRozCaptureLib/Config/ScreenRecorderConfig.h"
#include "RadidudaRozCaptureLib/Input/MouseLocation.h"
#include "RadidudaRozCaptureLib/Manifest/FileInfo.h"
#include "RadidudaRozCaptureLib/Screenshots/ScreenshotCapturerProtocol.h"
#include "RadidudaRozCaptureLib/Screenshots/ScreenshotManagerDelegate.h"
#include "RadidudaRozCaptureLib/Timing/MediaTiming.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rrc {

// Takes a screenshot around the pointer at every button press and two previews of the whole
// captured region at 0.5 s and 2.0 s of recording time (pauses counted out), saves them as
// PNG in the output folder and reports their manifest entries.
//
// Life cycle, driven by the cursor tracker: start(at:) schedules the first preview; pause
// cancels the pending preview; resume schedules the next one again, its delay now counting
// the pause out; stop() forgets the timing, cancels the timer and clears the delegate. A
// failed preview capture ends the sequence until the next resume.
//
// THREADING CONTRACT: the tracker's queue only (the tracker serializes every call onto it, and
// a debug build aborts a call from elsewhere); preview timers run there. Given an image queue,
// the PNG encoding and writing of each picture run on it and the entry comes back to the
// tracker's queue; without one they run in place.
class ScreenshotManager {
public:
    using Deliver = std::function<void(const FileInfo&)>;

    ScreenshotManager(std::shared_ptr<const ScreenRecorderConfig> recorderConfig,
                      std::unique_ptr<ScreenshotCapturerProtocol> capturer,
                      fnd::DispatchQueue& queue, fnd::DispatchQueue* imageQueue = nullptr);
    ~ScreenshotManager();
    ScreenshotManager(const ScreenshotManager&) = delete;
    ScreenshotManager& operator=(const ScreenshotManager&) = delete;

    void setDelegate(ScreenshotManagerDelegate* delegate) { delegate_ = delegate; }
    ScreenshotManagerDelegate* delegate() const { return delegate_; }

    // Only while the manager's own start time is invalid.
    void start(fnd::MediaTime at);
    void pause(fnd::MediaTime at);
    void resume(fnd::MediaTime at);
    void stop();

    // A click screenshot "screenshot_<timeMs>.png"; its entry goes to `deliver` (also after
    // stop, for a capture that was already running).
    void captureClick(const MouseLocation& location, std::int64_t timeMs, Deliver deliver);

    // Encodes and writes the picture; absent (with a line on standard output) on failure.
    // Touches nothing of the manager, so it may run on the image queue.
    static std::optional<FileInfo> saveScreenshot(const std::string& outputDirectory,
                                                  const ScreenshotImage& image,
                                                  const std::string& filename,
                                                  std::optional<std::int64_t> time, bool isPreview);

    const MediaTiming& mediaTiming() const { return mediaTiming_; }
    const std::vector<double>& fullscreenTimestamps() const { return fullscreenTimestamps_; }
    bool hasPendingPreview() const { return !timer_.isEmpty() && !timer_.isCancelled(); }

private:
    void scheduleNextPreview();
    void takePreview(double timestampSeconds);
    void previewSaved(double timestampSeconds, const std::optional<FileInfo>& info);
    void cancelTimer();
    using Saved = std::function<void(const std::optional<FileInfo>&)>;
    // saveScreenshot on the image queue (in place without one); `saved` then runs on the
    // manager's queue while the manager still exists.
    void save(ScreenshotImage image, std::string filename, std::optional<std::int64_t> time,
              bool isPreview, Saved saved);

    std::shared_ptr<const ScreenRecorderConfig> recorderConfig_;
    std::unique_ptr<ScreenshotCapturerProtocol> capturer_;
    fnd::DispatchQueue& queue_;
    fnd::DispatchQueue* imageQueue_;
    fnd::SequenceChecker sequence_;
    ScreenshotManagerDelegate* delegate_ = nullptr;
    MediaTiming mediaTiming_;
    std::vector<double> fullscreenTimestamps_{0.5, 2.0};
    fnd::WorkItem timer_;
    // Completions that arrive after the manager is gone do nothing.
    std::shared_ptr<ScreenshotManager*> self_;
};

}  // namespace rrc

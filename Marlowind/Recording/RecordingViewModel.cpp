#include "Marlowind/Recording/RecordingViewModel.h"

#include <utility>

namespace mw {

RecordingViewModel::RecordingViewModel(
    std::shared_ptr<AppSettingsProtocol> settings,
    std::shared_ptr<CaptureDeviceManagerProtocol> captureDeviceManager)
    : settings_(std::move(settings)), captureDeviceManager_(std::move(captureDeviceManager)) {}

void RecordingViewModel::prepare(RecordTarget target, double startTime,
                                 std::function<void()> didStart,
                                 std::function<void(const RecordedDto&)> didEnd) {
    recordingEndClosure = std::move(didEnd);
    recordingDidStartClosure = std::move(didStart);
    recordingFrameInfo = std::move(target);
    startTimeSeconds = startTime;
}

}  // namespace mw

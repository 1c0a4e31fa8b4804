#pragma once

#include "Marlowind/App/Coordinator/BaseCoordinatorProtocol.h"
#include "Marlowind/App/Settings/AppSettingsProtocol.h"
#include "Marlowind/Device/CaptureDeviceManagerProtocol.h"
#include "Marlowind/Selection/RecordFrameInfoProtocol.h"
#include "Marlowind/Service/RecordedDto.h"

#include <functional>
#include <memory>

namespace mw {

// The recording bar's model, which runs one recording at a time. Placeholder shape: prepare()
// keeps the target and the coordinator's closures; the capture itself comes with the
// recording controller.
//
// THREADING CONTRACT: main thread only.
class RecordingViewModel {
public:
    RecordingViewModel(std::shared_ptr<AppSettingsProtocol> settings,
                       std::shared_ptr<CaptureDeviceManagerProtocol> captureDeviceManager);

    std::function<void()> recordingDidStartClosure;
    std::function<void(const RecordedDto&)> recordingEndClosure;
    RecordTarget recordingFrameInfo;
    double startTimeSeconds = 0;
    std::weak_ptr<BaseCoordinatorProtocol> coordinator;

    void prepare(RecordTarget target, double startTimeSeconds, std::function<void()> didStart,
                 std::function<void(const RecordedDto&)> didEnd);

private:
    std::shared_ptr<AppSettingsProtocol> settings_;
    std::shared_ptr<CaptureDeviceManagerProtocol> captureDeviceManager_;
};

}  // namespace mw

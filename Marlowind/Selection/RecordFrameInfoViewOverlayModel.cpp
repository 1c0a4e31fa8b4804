#include "Marlowind/Selection/RecordFrameInfoViewOverlayModel.h"

#include <utility>

namespace mw {

RecordFrameInfoViewOverlayModel::RecordFrameInfoViewOverlayModel(
    RecordTarget initial, ScreenManager& screenManager,
    std::shared_ptr<AppSettingsProtocol> appSettings, StartRecordingClosure startClosure)
    : info(std::move(initial)),
      startRecordingClosure(std::move(startClosure)),
      screenManager_(screenManager),
      appSettings_(std::move(appSettings)) {}

void RecordFrameInfoViewOverlayModel::startRecording() {
    if (startRecordingClosure) {
        startRecordingClosure(info.value());
    }
}

}  // namespace mw

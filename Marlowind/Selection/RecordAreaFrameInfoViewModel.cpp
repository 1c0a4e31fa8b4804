#include "Marlowind/Selection/RecordAreaFrameInfoViewModel.h"

#include "Marlowind/Selection/RecordFrameInfo.h"

#include <utility>

namespace mw {

RecordAreaFrameInfoViewModel::RecordAreaFrameInfoViewModel(
    std::weak_ptr<BaseCoordinatorProtocol> coordinator,
    std::shared_ptr<AppSettingsProtocol> settings,
    std::shared_ptr<RecordAreaViewModel> recordAreaViewModel, FrameClosure frameClosure,
    FrameClosure areaFrameClosure, AspectRatioClosure aspectRatioClosure,
    StartRecordingClosure startClosure)
    : monitorFrameUpdateClosure(std::move(frameClosure)),
      monitorRecordAreaFrameUpdateClosure(std::move(areaFrameClosure)),
      monitorAspectRatioClosure(std::move(aspectRatioClosure)),
      startRecordingClosure(std::move(startClosure)),
      coordinator_(std::move(coordinator)),
      settings_(std::move(settings)),
      recordAreaViewModel_(std::move(recordAreaViewModel)) {}

void RecordAreaFrameInfoViewModel::start() {
    if (!startRecordingClosure) {
        return;
    }
    startRecordingClosure(std::make_shared<RecordFrameInfo>(
        recordAreaViewModel_->currentFrame.value(), recordAreaViewModel_->currentScreen));
}

}  // namespace mw

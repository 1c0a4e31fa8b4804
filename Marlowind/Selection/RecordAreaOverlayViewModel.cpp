#include "Marlowind/Selection/RecordAreaOverlayViewModel.h"

#include <utility>

namespace mw {

RecordAreaOverlayViewModel::RecordAreaOverlayViewModel(
    std::weak_ptr<BaseCoordinatorProtocol> coordinator, Screen overlayScreen,
    std::shared_ptr<RecordAreaViewModel> recordAreaViewModel)
    : screen(std::move(overlayScreen)),
      coordinator_(std::move(coordinator)),
      recordAreaViewModel_(std::move(recordAreaViewModel)) {
    recordAreaViewModel_->currentFrame.sink([this](const fnd::Rect& area) { updateArea(area); })
        .store(cancellable);
}

void RecordAreaOverlayViewModel::updateArea(const fnd::Rect& area) {
    if (screen == recordAreaViewModel_->currentScreen) {
        percentOnScreen = 1.0;
        currentFrame.send(area.offsetBy(-screen.frame.minX(), -screen.frame.minY()));
    } else {
        currentFrame.send(fnd::Rect::zero());
    }
}

}  // namespace mw

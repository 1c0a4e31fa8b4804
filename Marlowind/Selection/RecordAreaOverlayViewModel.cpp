/*
 * Turns the shared free area into this display's cut-out of the dimming. The constructor
 * subscribes updateArea to the area model's currentFrame and keeps the subscription in
 * cancellable. Each area is shifted into the display's local coordinates. The area's own display
 * publishes it whole, and any other display publishes only its clipped part.
 */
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

bool RecordAreaOverlayViewModel::isAreaScreen() const {
    return screen == recordAreaViewModel_->currentScreen;
}

void RecordAreaOverlayViewModel::updateArea(const fnd::Rect& area) {
    // The display's origin is subtracted, so a display at x 1440 turns an area at x 1500 into
    // local x 60.
    const fnd::Rect local = area.offsetBy(-screen.frame.minX(), -screen.frame.minY());
    if (isAreaScreen()) {
        // The area's own display publishes the area unclipped, including any part past its edges,
        // with a share of 1.
        percentOnScreen = 1.0;
        currentFrame.send(local);
        return;
    }
    const fnd::Rect visible =
        fnd::Rect{0, 0, screen.frame.width(), screen.frame.height()}.intersection(local);
    const double visibleArea = visible.isNull() ? 0.0 : visible.width() * visible.height();
    const double wholeArea = local.width() * local.height();
    // A 100 by 100 area with 40 by 100 of it on this display gives a share of 0.4. Outside a drag,
    // or with no overlap, the zero rect removes the cut-out and the share keeps its last value.
    if (recordAreaViewModel_->isDragging && visibleArea > 0 && wholeArea > 0) {
        percentOnScreen = visibleArea / wholeArea;
        currentFrame.send(visible);
    } else {
        currentFrame.send(fnd::Rect::zero());
    }
}

}  // namespace mw

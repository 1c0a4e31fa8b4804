#pragma once

#include "Foundation/Reactive/Cancellable.h"
#include "Foundation/Reactive/CurrentValueSubject.h"
#include "Marlowind/App/Coordinator/BaseCoordinatorProtocol.h"
#include "Marlowind/App/Windowing/Screen.h"
#include "Marlowind/Selection/RecordAreaViewModel.h"

#include <memory>

namespace mw {

// The dimming over one display during area selection. Placeholder shape: follows the area in
// the display's local coordinates while the area belongs to this display; the cut-out across
// displays during a drag comes with the area selection.
//
// THREADING CONTRACT: main thread only.
class RecordAreaOverlayViewModel {
public:
    RecordAreaOverlayViewModel(std::weak_ptr<BaseCoordinatorProtocol> coordinator, Screen screen,
                               std::shared_ptr<RecordAreaViewModel> recordAreaViewModel);

    const Screen screen;
    fnd::CancellableSet cancellable;
    fnd::CurrentValueSubject<fnd::Rect> currentFrame{fnd::Rect::zero()};
    double percentOnScreen = 1.0;

    void updateArea(const fnd::Rect& area);

private:
    std::weak_ptr<BaseCoordinatorProtocol> coordinator_;
    std::shared_ptr<RecordAreaViewModel> recordAreaViewModel_;
};

}  // namespace mw

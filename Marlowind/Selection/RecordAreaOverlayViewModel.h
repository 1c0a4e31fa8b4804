#pragma once

#include "Foundation/Reactive/Cancellable.h"
#include "Foundation/Reactive/CurrentValueSubject.h"
#include "Marlowind/App/Coordinator/BaseCoordinatorProtocol.h"
#include "Marlowind/App/Windowing/Screen.h"
#include "Marlowind/Selection/RecordAreaViewModel.h"

#include <memory>
#include <string>

namespace mw {

// The dimming over one display during area selection: the part of the area cut out of it, in
// the display's local coordinates (y upwards). The area's own display always shows it; another
// display shows the part that lies on it only while the area is dragged across.
//
// THREADING CONTRACT: main thread only.
class RecordAreaOverlayViewModel {
public:
    RecordAreaOverlayViewModel(std::weak_ptr<BaseCoordinatorProtocol> coordinator, Screen screen,
                               std::shared_ptr<RecordAreaViewModel> recordAreaViewModel);

    const Screen screen;
    fnd::CancellableSet cancellable;
    // The colour asset of the dimming.
    const std::string color = "overlayScreenBackground";
    fnd::CurrentValueSubject<fnd::Rect> currentFrame{fnd::Rect::zero()};
    // The share of the area that lies on this display, 0 to 1.
    double percentOnScreen = 1.0;

    void updateArea(const fnd::Rect& area);
    // Whether this display is the one the area belongs to (outline and handles drawn here).
    bool isAreaScreen() const;
    const std::shared_ptr<RecordAreaViewModel>& recordAreaViewModel() const {
        return recordAreaViewModel_;
    }

private:
    std::weak_ptr<BaseCoordinatorProtocol> coordinator_;
    std::shared_ptr<RecordAreaViewModel> recordAreaViewModel_;
};

}  // namespace mw

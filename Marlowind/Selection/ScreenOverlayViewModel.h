#pragma once

#include "Foundation/Geometry/Rect.h"
#include "Foundation/Reactive/CurrentValueSubject.h"

#include <string>

namespace mw {

// The dimming of one display: the display is covered with `color` except for a hole with
// rounded corners at `frame`.
//
// THREADING CONTRACT: main thread only.
class ScreenOverlayViewModel {
public:
    static constexpr double kHoleCornerRadius = 12.0;

    // The hole, in points relative to the display's bottom-left corner, y up. A zero size
    // means no hole.
    fnd::CurrentValueSubject<fnd::Rect> frame{fnd::Rect::zero()};
    // The colour asset of the dimming.
    std::string color = "overlayScreenBackground";
};

}  // namespace mw

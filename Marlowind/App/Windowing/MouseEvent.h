#pragma once

#include "Foundation/Geometry/Point.h"

namespace mw {

// A left-button event on a window, with the pointer in global points.
//
// THREADING CONTRACT: plain value.
struct MouseEvent {
    enum class Type { down, dragged, up };
    Type type = Type::down;
    fnd::Point locationInScreen;
};

}  // namespace mw

#pragma once

#include "Foundation/Geometry/Point.h"
#include "Foundation/Geometry/Rect.h"

#include <vector>

namespace rrc {

// Where the screens are and where the pointer is right now, in global points (origin at the
// bottom-left corner of the primary display, y up). The screens come in the platform's order,
// the primary one first.
//
// THREADING CONTRACT: called on the main loop; calls may ask the display server.
class DesktopPointerProtocol {
public:
    virtual ~DesktopPointerProtocol() = default;
    virtual std::vector<fnd::Rect> screenFrames() const = 0;
    // The pointer's current position (not the position of an event being handled).
    virtual fnd::Point mouseLocation() const = 0;
};

}  // namespace rrc

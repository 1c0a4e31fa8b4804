#pragma once

#include "Foundation/Geometry/Point.h"
#include "Foundation/Geometry/Rect.h"
#include "Foundation/Geometry/Size.h"

#include <optional>

namespace mw {

// What the pointer holds of the area frame: its inside (the whole area moves) or one of the
// eight handles on its edges and corners.
enum class AreaHandle {
    move,
    top,
    bottom,
    left,
    right,
    topLeft,
    topRight,
    bottomLeft,
    bottomRight
};

// The rules that shape a free area, in global points (y upwards): resizing by a handle with the
// smallest side and an optional locked width-to-height ratio, moving by the keyboard, and
// keeping an area inside its display.
//
// THREADING CONTRACT: pure functions; usable from any thread.
class RecordAreaGeometry {
public:
    // No side of an area is ever shorter (the frame's handles would overlap below it).
    static constexpr double kMinimumSide = 8.0;

    // The area `start` after the pointer moved by `delta` while holding `handle`. The edge or
    // corner opposite the handle stays put; with a ratio an edge handle keeps the other side's
    // centre and a corner handle follows the width.
    static fnd::Rect dragged(AreaHandle handle, const fnd::Rect& start, fnd::Point delta,
                             const std::optional<fnd::Size>& ratio);
    // The area between two corners the pointer drew, whichever way it went, no side below the
    // smallest side (grown away from `from`).
    static fnd::Rect spanning(fnd::Point from, fnd::Point to);
    // The area moved inside `display`, its sides cut to the display's (never below the
    // smallest side). A display without a size leaves the area as it is.
    static fnd::Rect clamped(const fnd::Rect& area, const fnd::Rect& display);
    // The area moved by (dx, dy) and then kept inside `display`.
    static fnd::Rect nudged(const fnd::Rect& area, double dx, double dy, const fnd::Rect& display);
    // Which handle a point of the frame panel holds: within `reach` of an edge, a corner when
    // within twice that of the crossing edge, the edge's handle within twice that of its
    // middle; elsewhere the whole area. Local coordinates, y upwards, of a panel of `size`.
    static AreaHandle handleAt(fnd::Point local, fnd::Size size, double reach);
};

}  // namespace mw

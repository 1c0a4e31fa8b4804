#pragma once

#include "Foundation/Geometry/Point.h"
#include "Foundation/Geometry/Rect.h"

#include <vector>

namespace fnd {

// The desktop measured two ways: the core's global points (origin at the bottom-left corner
// of the primary display, y up) and the top-left form that accessibility, screen grabs and
// users' area arguments use (y down from a top edge). Turning one into the other mirrors y
// about a fixed height, so the same operation goes both ways; what differs between callers
// is only which height (the tallest screen's for the desktop as a whole, a display's own
// frame for points on that display).
//
// THREADING CONTRACT: immutable value; callable from any thread.
class DesktopSpace {
public:
    // `flipHeight`: the y, in global points, of the top edge that the top-left form counts
    // from (for the whole desktop: the height of the tallest screen).
    explicit constexpr DesktopSpace(double flipHeight) : flipHeight_(flipHeight) {}

    // The whole desktop of `screens` (global, bottom-left): y down from the top edge of the
    // tallest screen, the form accessibility positions and screenshot regions are given in.
    // No screens: a height of 0.
    static DesktopSpace ofScreens(const std::vector<Rect>& screens);

    constexpr double flipHeight() const { return flipHeight_; }

    // Bottom-left <-> top-left; each is its own inverse.
    constexpr Point flipped(Point p) const { return Point{p.x, flipHeight_ - p.y}; }
    Rect flipped(const Rect& r) const;

    // `rect` (global, bottom-left) measured from the top-left corner of `container` (global,
    // bottom-left), y down: how an area on one display is given.
    static Rect relativeToTopLeft(const Rect& rect, const Rect& container);
    // The inverse: a rectangle measured from `container`'s top-left corner back to global.
    static Rect globalFromTopLeft(const Rect& relative, const Rect& container);
    // `point` (global, bottom-left) measured from `container`'s top-left corner, y down.
    static Point relativeToTopLeft(Point point, const Rect& container);

private:
    double flipHeight_;
};

}  // namespace fnd

#pragma once

#include "Foundation/Geometry/Rect.h"
#include "RadidudaRozCaptureLib/Platform/x11/PixelRect.h"

namespace rrc {

// Converts between the X server's root pixels (origin at the root window's top-left corner,
// y down) and the core's global points (origin at the bottom-left corner of the primary
// display, y up). `scaleFactor` is the desktop's pixels per point (1 unless the desktop
// really scales).
//
// THREADING CONTRACT: immutable value; callable from any thread.
class X11CoordinateSpace {
public:
    X11CoordinateSpace(PixelRect primaryDisplayPixels, int scaleFactor);

    // Root pixels -> global points.
    fnd::Rect globalRect(const PixelRect& rootPixels) const;
    // Global points -> root pixels, widened to whole pixels.
    PixelRect rootRect(const fnd::Rect& globalPoints) const;
    // A rectangle in points relative to the top-left corner of the display whose root pixels
    // are `displayPixels` -> root pixels, widened to whole pixels.
    PixelRect rootRectInDisplay(const fnd::Rect& displayPoints,
                                const PixelRect& displayPixels) const;

    int scaleFactor() const { return scaleFactor_; }

private:
    PixelRect primary_;
    int scaleFactor_;
};

}  // namespace rrc

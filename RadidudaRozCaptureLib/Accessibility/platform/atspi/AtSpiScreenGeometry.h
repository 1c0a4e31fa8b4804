#pragma once

#include "Foundation/Geometry/Point.h"
#include "Foundation/Geometry/Rect.h"

namespace rrc {

// Converts between AT-SPI screen coordinates (root-window pixels: origin at the top-left corner
// of the X screen, y down) and the accessibility interface's points (y down). The tracker makes
// those points from the core's global ones as (x, tallest screen height - y), so their origin is
// the primary display's left edge at the height of the tallest screen above the primary
// display's bottom edge; forDesktop() finds that root pixel. A scaling desktop has several
// pixels per point.
//
// THREADING CONTRACT: immutable value; callable from any thread.
struct AtSpiScreenGeometry {
    // The root pixel at accessibility point (0, 0).
    int originXPixels = 0;
    int originYPixels = 0;
    // Pixels per point (1 unless the desktop scales).
    int scaleFactor = 1;

    // `primaryLeftPixels`, `primaryBottomPixels`: the primary display's left and bottom edges in
    // root pixels (bottom = its top + its height); `maxScreenHeightPoints`: the tallest
    // screen's height in points.
    static AtSpiScreenGeometry forDesktop(int primaryLeftPixels, int primaryBottomPixels,
                                          double maxScreenHeightPoints, int scaleFactor);

    // Accessibility points -> root pixels (the pixel holding the point).
    void rootPixels(fnd::Point points, int& xPixels, int& yPixels) const;
    // Root pixels -> accessibility points.
    fnd::Point points(int xPixels, int yPixels) const;
    // A rectangle of root pixels -> accessibility points.
    fnd::Rect rect(int xPixels, int yPixels, int widthPixels, int heightPixels) const;
};

}  // namespace rrc

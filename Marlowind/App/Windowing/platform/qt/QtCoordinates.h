#pragma once

#include "Foundation/Geometry/Rect.h"

#include <QPoint>
#include <QRect>

namespace mw {

// The one conversion between the core's global points (origin at the bottom-left corner of
// the primary display, y upwards) and Qt's desktop coordinates (device-independent pixels,
// origin at the top-left corner of the virtual desktop, y downwards). Points and Qt's
// device-independent pixels have the same size, so only the origin and the direction of y
// change: the primary display's geometry in Qt coordinates fixes both.
//
// THREADING CONTRACT: plain value; copies may be used from any thread.
class QtCoordinates {
public:
    explicit QtCoordinates(const QRect& primaryGeometry) : primary_(primaryGeometry) {}

    fnd::Point toGlobal(const QPointF& qtPoint) const;
    fnd::Rect toGlobal(const QRect& qtRect) const;
    // Rounded to whole Qt pixels.
    QPoint toQt(fnd::Point point) const;
    QRect toQt(const fnd::Rect& rect) const;

private:
    // The y of the primary display's bottom edge in Qt coordinates: global y = 0 there.
    double bottom() const { return primary_.y() + primary_.height(); }

    QRect primary_;
};

}  // namespace mw

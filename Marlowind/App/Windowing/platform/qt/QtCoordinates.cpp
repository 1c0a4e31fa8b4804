/*
 * Converts points and rectangles between global points and Qt coordinates by shifting x by the
 * primary display's left edge and mirroring y around its bottom edge.
 */
#include "Marlowind/App/Windowing/platform/qt/QtCoordinates.h"

#include <cmath>

namespace mw {

fnd::Point QtCoordinates::toGlobal(const QPointF& qtPoint) const {
    // With a primary geometry of (0, 0, 1440×900), bottom() is 900, so Qt point (100, 50) becomes
    // global (100, 850).
    return fnd::Point{qtPoint.x() - primary_.x(), bottom() - qtPoint.y()};
}

fnd::Rect QtCoordinates::toGlobal(const QRect& qtRect) const {
    // A QRect's bottom() is one pixel short of its bottom edge: use y + height.
    return fnd::Rect(qtRect.x() - primary_.x(), bottom() - (qtRect.y() + qtRect.height()),
                     qtRect.width(), qtRect.height());
}

QPoint QtCoordinates::toQt(fnd::Point point) const {
    return QPoint(static_cast<int>(std::lround(point.x + primary_.x())),
                  static_cast<int>(std::lround(bottom() - point.y)));
}

QRect QtCoordinates::toQt(const fnd::Rect& rect) const {
    // Standardized first, so a negative width or height moves the origin instead of giving the
    // QRect a negative size.
    const fnd::Rect standard = rect.standardized();
    const int width = static_cast<int>(std::lround(standard.width()));
    const int height = static_cast<int>(std::lround(standard.height()));
    const int x = static_cast<int>(std::lround(standard.minX() + primary_.x()));
    // The Qt top is the global maxY mirrored, since y runs the other way.
    const int top = static_cast<int>(std::lround(bottom() - standard.maxY()));
    return QRect(x, top, width, height);
}

}  // namespace mw

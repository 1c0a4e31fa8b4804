#include "Foundation/Geometry/DesktopSpace.h"

namespace fnd {

Rect DesktopSpace::flipped(const Rect& r) const {
    return Rect(r.minX(), flipHeight_ - r.maxY(), r.width(), r.height());
}

Rect DesktopSpace::relativeToTopLeft(const Rect& rect, const Rect& container) {
    return Rect(rect.minX() - container.minX(), container.maxY() - rect.maxY(), rect.width(),
                rect.height());
}

Rect DesktopSpace::globalFromTopLeft(const Rect& relative, const Rect& container) {
    return Rect(container.minX() + relative.minX(), container.maxY() - relative.maxY(),
                relative.width(), relative.height());
}

}  // namespace fnd

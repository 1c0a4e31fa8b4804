/*
 * Rectangle arithmetic for the record area, with y growing upward so that the top edge is maxY.
 * dragged resizes or moves from a drag's start frame and its total delta, and spanning builds an
 * area between two drag points. clamped and nudged keep an area inside a display, and handleAt
 * maps a point inside the area to the handle it grabs.
 */
#include "Marlowind/Selection/RecordAreaGeometry.h"

#include <algorithm>
#include <cmath>

namespace mw {
namespace {

// A corner counts for both of its edges, so topLeft both moves the left edge and moves the top
// edge.
bool movesLeft(AreaHandle h) {
    return h == AreaHandle::left || h == AreaHandle::topLeft || h == AreaHandle::bottomLeft;
}
bool movesRight(AreaHandle h) {
    return h == AreaHandle::right || h == AreaHandle::topRight || h == AreaHandle::bottomRight;
}
bool movesTop(AreaHandle h) {
    return h == AreaHandle::top || h == AreaHandle::topLeft || h == AreaHandle::topRight;
}
bool movesBottom(AreaHandle h) {
    return h == AreaHandle::bottom || h == AreaHandle::bottomLeft || h == AreaHandle::bottomRight;
}

// Both sides at least the smallest side; a locked ratio scales the pair up together.
fnd::Size atLeastMinimum(double width, double height, const std::optional<fnd::Size>& ratio) {
    const double minimum = RecordAreaGeometry::kMinimumSide;
    if (!ratio) {
        return {std::max(width, minimum), std::max(height, minimum)};
    }
    // The scale is the largest of 1, minimum over width and minimum over height, so the shorter
    // side reaches the minimum while the ratio holds; the 1e-9 floor avoids dividing by zero.
    const double scale =
        std::max({1.0, minimum / std::max(width, 1e-9), minimum / std::max(height, 1e-9)});
    return {width * scale, height * scale};
}

}  // namespace

fnd::Rect RecordAreaGeometry::dragged(AreaHandle handle, const fnd::Rect& start, fnd::Point delta,
                                      const std::optional<fnd::Size>& ratio) {
    if (handle == AreaHandle::move) {
        // A move keeps the size and shifts the start frame by the whole delta.
        return start.offsetBy(delta.x, delta.y);
    }
    double width = start.width();
    double height = start.height();
    if (movesLeft(handle)) {
        // A left edge dragged right (positive delta.x) shrinks the width.
        width -= delta.x;
    } else if (movesRight(handle)) {
        width += delta.x;
    }
    if (movesTop(handle)) {
        // The top edge is maxY, so an upward drag (positive delta.y) grows the height.
        height += delta.y;
    } else if (movesBottom(handle)) {
        height -= delta.y;
    }
    const bool horizontalOnly = handle == AreaHandle::left || handle == AreaHandle::right;
    const bool verticalOnly = handle == AreaHandle::top || handle == AreaHandle::bottom;
    if (ratio && ratio->width > 0 && ratio->height > 0) {
        const double widthPerHeight = ratio->width / ratio->height;
        // Top and bottom handles derive the width from the height, and every other handle derives
        // the height from the width: width 320 at 16:9 gives height 180.
        if (verticalOnly) {
            width = height * widthPerHeight;
        } else {
            height = width / widthPerHeight;
        }
    }
    const fnd::Size size = atLeastMinimum(width, height, ratio);
    // The opposite edges stay; a side no handle moves keeps its centre.
    double x = start.minX();
    if (movesLeft(handle)) {
        // Left-side handles keep the right edge fixed.
        x = start.maxX() - size.width;
    } else if (verticalOnly) {
        // Top and bottom handles recentre horizontally, since a locked ratio can change the width.
        x = start.midX() - size.width * 0.5;
    }
    double y = start.minY();
    if (movesBottom(handle)) {
        y = start.maxY() - size.height;
    } else if (horizontalOnly) {
        y = start.midY() - size.height * 0.5;
    }
    return {x, y, size.width, size.height};
}

fnd::Rect RecordAreaGeometry::spanning(fnd::Point from, fnd::Point to) {
    // The minimum is applied before the origin is chosen, so a short drag still grows away from
    // `from`. From (100, 100) to (40, 130) gives width 60 and height 30 (when these exceed the
    // minimum), x = 100 - 60 = 40 and y = 100.
    const double width = std::max(std::abs(to.x - from.x), kMinimumSide);
    const double height = std::max(std::abs(to.y - from.y), kMinimumSide);
    const double x = to.x < from.x ? from.x - width : from.x;
    const double y = to.y < from.y ? from.y - height : from.y;
    return {x, y, width, height};
}

fnd::Rect RecordAreaGeometry::clamped(const fnd::Rect& area, const fnd::Rect& display) {
    // A display with no area returns the area unchanged.
    if (display.width() <= 0 || display.height() <= 0) {
        return area;
    }
    // The size is capped at the display's size before the origin is clamped, so the area can fit.
    const double width =
        std::clamp(area.width(), kMinimumSide, std::max(kMinimumSide, display.width()));
    const double height =
        std::clamp(area.height(), kMinimumSide, std::max(kMinimumSide, display.height()));
    // On a display spanning x 0 to 1920, a 400-wide area at x 1700 is pulled back to x 1520.
    const double x = std::clamp(area.minX(), display.minX(), display.maxX() - width);
    const double y = std::clamp(area.minY(), display.minY(), display.maxY() - height);
    return {x, y, width, height};
}

fnd::Rect RecordAreaGeometry::nudged(const fnd::Rect& area, double dx, double dy,
                                     const fnd::Rect& display) {
    return clamped(area.offsetBy(dx, dy), display);
}

AreaHandle RecordAreaGeometry::handleAt(fnd::Point local, fnd::Size size, double reach) {
    // The handle bands are `reach` wide, and the corner and middle zones reach twice as far.
    const bool left = local.x < reach;
    const bool right = local.x >= size.width - reach;
    const bool bottom = local.y < reach;
    const bool top = local.y >= size.height - reach;
    // A handle takes the corners and the middle of each edge; the rest of the band moves the
    // area like its inside does.
    const double zone = 2 * reach;
    const bool nearLeft = local.x < zone;
    const bool nearRight = local.x >= size.width - zone;
    const bool nearBottom = local.y < zone;
    const bool nearTop = local.y >= size.height - zone;
    const bool nearMiddleX = std::abs(local.x - size.width / 2) < zone;
    const bool nearMiddleY = std::abs(local.y - size.height / 2) < zone;
    // Corners are tested first: with size 400 by 300 and reach 8, the point (5, 296) lies in the
    // top band near the left and gives topLeft.
    if ((top || bottom) && (nearLeft || nearRight)) {
        if (top) {
            return nearLeft ? AreaHandle::topLeft : AreaHandle::topRight;
        }
        return nearLeft ? AreaHandle::bottomLeft : AreaHandle::bottomRight;
    }
    if ((left || right) && (nearTop || nearBottom)) {
        if (left) {
            return nearTop ? AreaHandle::topLeft : AreaHandle::bottomLeft;
        }
        return nearTop ? AreaHandle::topRight : AreaHandle::bottomRight;
    }
    // An edge handle needs a point within `zone` of that edge's middle: (200, 296) gives top, but
    // (100, 296) falls through to move.
    if (top && nearMiddleX) {
        return AreaHandle::top;
    }
    if (bottom && nearMiddleX) {
        return AreaHandle::bottom;
    }
    if (left && nearMiddleY) {
        return AreaHandle::left;
    }
    if (right && nearMiddleY) {
        return AreaHandle::right;
    }
    return AreaHandle::move;
}

}  // namespace mw

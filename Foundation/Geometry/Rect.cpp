/*
 * Implements rectangle arithmetic on accessors that read through negative sizes. Operations that
 * combine or test edges first convert to Edges, the standardized min and max values. The null
 * rectangle, recognised by an infinite origin, short-circuits most of them.
 */
#include "Foundation/Geometry/Rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fnd {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Rectangle edges as plain numbers, computed once from the standardized form.
struct Edges {
    double minX;
    double minY;
    double maxX;
    double maxY;

    // Standardizing first guarantees minX <= maxX and minY <= maxY for every non-null input.
    static Edges of(const Rect& r) {
        const Rect s = r.standardized();
        return Edges{s.origin.x, s.origin.y, s.origin.x + s.size.width, s.origin.y + s.size.height};
    }
    Rect rect() const { return Rect(minX, minY, maxX - minX, maxY - minY); }
};

}  // namespace

Rect Rect::null() {
    return Rect(kInfinity, kInfinity, 0.0, 0.0);
}

bool Rect::isNull() const {
    // Only positive infinity in the origin marks null. A rect whose size is infinite is reported
    // by isInfinite instead.
    return origin.x == kInfinity || origin.y == kInfinity;
}

bool Rect::isEmpty() const {
    return isNull() || size.width == 0.0 || size.height == 0.0;
}

bool Rect::isInfinite() const {
    if (isNull()) {
        return false;
    }
    return !std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(size.width) ||
           !std::isfinite(size.height);
}

double Rect::minX() const {
    // Example: origin.x 10 with width -4 gives minX 6 and maxX 10.
    return size.width < 0 ? origin.x + size.width : origin.x;
}

double Rect::midX() const {
    // This works without standardizing: origin.x 10 with width -4 gives midX 8.
    return origin.x + size.width * 0.5;
}

double Rect::maxX() const {
    return size.width < 0 ? origin.x : origin.x + size.width;
}

double Rect::minY() const {
    return size.height < 0 ? origin.y + size.height : origin.y;
}

double Rect::midY() const {
    return origin.y + size.height * 0.5;
}

double Rect::maxY() const {
    return size.height < 0 ? origin.y : origin.y + size.height;
}

double Rect::width() const {
    return std::fabs(size.width);
}

double Rect::height() const {
    return std::fabs(size.height);
}

Rect Rect::standardized() const {
    if (isNull()) {
        return *this;
    }
    return Rect(minX(), minY(), width(), height());
}

Rect Rect::offsetBy(double dx, double dy) const {
    if (isNull()) {
        return *this;
    }
    return Rect(origin.x + dx, origin.y + dy, size.width, size.height);
}

Rect Rect::insetBy(double dx, double dy) const {
    if (isNull()) {
        return *this;
    }
    const Rect s = standardized();
    const double newWidth = s.size.width - 2.0 * dx;
    const double newHeight = s.size.height - 2.0 * dy;
    // Example: (0, 0, 10, 4) inset by (1, 3) would have height -2, so the result is null.
    if (newWidth < 0.0 || newHeight < 0.0) {
        return null();
    }
    return Rect(s.origin.x + dx, s.origin.y + dy, newWidth, newHeight);
}

Rect Rect::integral() const {
    if (isNull()) {
        return *this;
    }
    const Edges e = Edges::of(*this);
    // Example: (0.5, 0.5, 1, 1) spans 0.5 to 1.5 on each axis and becomes (0, 0, 2, 2).
    return Edges{std::floor(e.minX), std::floor(e.minY), std::ceil(e.maxX), std::ceil(e.maxY)}
        .rect();
}

Rect Rect::intersection(const Rect& other) const {
    if (isNull() || other.isNull()) {
        return null();
    }
    const Edges a = Edges::of(*this);
    const Edges b = Edges::of(other);
    const Edges overlap{std::max(a.minX, b.minX), std::max(a.minY, b.minY),
                        std::min(a.maxX, b.maxX), std::min(a.maxY, b.maxY)};
    // The comparison is strict, so overlap edges that meet exactly produce a zero-extent rectangle
    // instead of null.
    if (overlap.maxX < overlap.minX || overlap.maxY < overlap.minY) {
        return null();
    }
    return overlap.rect();
}

bool Rect::intersects(const Rect& other) const {
    return !intersection(other).isEmpty();
}

Rect Rect::unionWith(const Rect& other) const {
    if (isNull()) {
        // Null is the identity of union; the other operand is still standardized.
        return other.standardized();
    }
    if (other.isNull()) {
        return standardized();
    }
    const Edges a = Edges::of(*this);
    const Edges b = Edges::of(other);
    return Edges{std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX),
                 std::max(a.maxY, b.maxY)}
        .rect();
}

bool Rect::contains(Point p) const {
    if (isEmpty()) {
        return false;
    }
    const Edges e = Edges::of(*this);
    // The test is half-open on both axes, so the rect (0, 0, 10, 10) contains (0, 0) but not (10,
    // 5).
    return p.x >= e.minX && p.x < e.maxX && p.y >= e.minY && p.y < e.maxY;
}

bool Rect::contains(const Rect& other) const {
    if (isNull() || other.isNull()) {
        return false;
    }
    const Edges outer = Edges::of(*this);
    const Edges inner = Edges::of(other);
    // An empty but non-null inner rectangle that lies within the edges counts as contained.
    return inner.minX >= outer.minX && inner.maxX <= outer.maxX && inner.minY >= outer.minY &&
           inner.maxY <= outer.maxY;
}

bool mouseInRect(Point p, const Rect& rect) {
    if (rect.isEmpty()) {
        return false;
    }
    // Unlike contains(Point), the y test excludes minY and includes maxY: for (0, 0, 10, 10), (5,
    // 10) is in and (5, 0) is out.
    return p.x >= rect.minX() && p.x < rect.maxX() && p.y > rect.minY() && p.y <= rect.maxY();
}

}  // namespace fnd

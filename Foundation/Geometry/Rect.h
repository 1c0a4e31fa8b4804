#pragma once

#include "Foundation/Geometry/Point.h"
#include "Foundation/Geometry/Size.h"

namespace fnd {

// A rectangle in points, origin plus size, with the platform's rectangle arithmetic:
// - min/max/mid read the standardized rectangle (negative sizes flipped);
// - the null rectangle (infinite origin, zero size) is what an empty intersection yields; it
//   is the identity of union and contains nothing;
// - contains(Point) counts the min edges in and the max edges out;
// - mouseInRect(Point, Rect) is the pointer test of an unflipped view: x in [minX, maxX),
//   y in (minY, maxY] (the top edge in, the bottom edge out).
// operator== compares the stored origin and size memberwise.
//
// THREADING CONTRACT: plain value; copies may be used from any thread.
struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double width, double height)
        : origin{x, y}, size{width, height} {}

    static constexpr Rect zero() { return Rect{}; }
    static Rect null();

    bool isNull() const;
    // True for the null rectangle and for a rectangle with zero width or height.
    bool isEmpty() const;
    // True when an origin or size component is infinite or NaN but the rectangle is not null.
    bool isInfinite() const;

    double minX() const;
    double midX() const;
    double maxX() const;
    double minY() const;
    double midY() const;
    double maxY() const;
    double width() const;
    double height() const;
    Point center() const { return Point{midX(), midY()}; }

    // Same rectangle with non-negative width and height.
    Rect standardized() const;
    // Moves the origin; the null rectangle stays null.
    Rect offsetBy(double dx, double dy) const;
    // Shrinks (or with negative insets grows) the standardized rectangle on both sides; a
    // rectangle that would get a negative width or height becomes null.
    Rect insetBy(double dx, double dy) const;
    // Smallest rectangle with integral coordinates that holds this one; null stays null.
    Rect integral() const;

    // The overlap, or null when the two do not overlap (touching edges give a zero-width or
    // zero-height rectangle, which is empty but not null).
    Rect intersection(const Rect& other) const;
    // True when the overlap is not empty.
    bool intersects(const Rect& other) const;
    // Smallest rectangle holding both; a null operand is ignored.
    Rect unionWith(const Rect& other) const;

    // Min edges in, max edges out; the null and empty rectangles contain no point.
    bool contains(Point p) const;
    // True when `other` lies entirely inside (edges may touch); false when either is null.
    bool contains(const Rect& other) const;

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// The pointer-in-rectangle test of an unflipped view: x in [minX, maxX), y in (minY, maxY].
bool mouseInRect(Point p, const Rect& rect);

}  // namespace fnd

#pragma once

namespace fnd {

// A location in points. Core code uses global desktop coordinates: origin at the bottom-left
// corner of the primary display, y growing upwards.
//
// THREADING CONTRACT: plain value; copies may be used from any thread.
struct Point {
    double x = 0.0;
    double y = 0.0;

    static constexpr Point zero() { return Point{}; }

    constexpr Point offsetBy(double dx, double dy) const { return Point{x + dx, y + dy}; }

    friend constexpr bool operator==(const Point&, const Point&) = default;
};

constexpr Point operator+(Point a, Point b) {
    return Point{a.x + b.x, a.y + b.y};
}

constexpr Point operator-(Point a, Point b) {
    return Point{a.x - b.x, a.y - b.y};
}

}  // namespace fnd

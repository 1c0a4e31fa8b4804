#pragma once

namespace fnd {

// An extent in points. Width or height may be negative only while a rectangle has not been
// standardized; every Rect accessor reads through the standardized form.
//
// THREADING CONTRACT: plain value; copies may be used from any thread.
struct Size {
    double width = 0.0;
    double height = 0.0;

    static constexpr Size zero() { return Size{}; }

    friend constexpr bool operator==(const Size&, const Size&) = default;
};

}  // namespace fnd

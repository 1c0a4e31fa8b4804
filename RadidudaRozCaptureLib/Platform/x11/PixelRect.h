#pragma once

#include <algorithm>

namespace rrc {

// A rectangle of whole pixels in the root window's coordinates (origin top-left, y down), the
// X server's own space. The backend converts to the core's points at its edge.
//
// THREADING CONTRACT: plain value; copies may be used from any thread.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int maxX() const { return x + width; }
    int maxY() const { return y + height; }
    bool isEmpty() const { return width <= 0 || height <= 0; }
    long long area() const { return isEmpty() ? 0 : static_cast<long long>(width) * height; }

    // The overlap; an empty rectangle when the two do not overlap.
    PixelRect intersection(const PixelRect& other) const {
        const int left = std::max(x, other.x);
        const int top = std::max(y, other.y);
        const int right = std::min(maxX(), other.maxX());
        const int bottom = std::min(maxY(), other.maxY());
        if (right <= left || bottom <= top) {
            return PixelRect{};
        }
        return PixelRect{left, top, right - left, bottom - top};
    }

    // The smallest rectangle holding both; an empty operand is ignored.
    PixelRect unionWith(const PixelRect& other) const {
        if (isEmpty()) {
            return other;
        }
        if (other.isEmpty()) {
            return *this;
        }
        const int left = std::min(x, other.x);
        const int top = std::min(y, other.y);
        return PixelRect{left, top, std::max(maxX(), other.maxX()) - left,
                         std::max(maxY(), other.maxY()) - top};
    }

    PixelRect offsetBy(int dx, int dy) const { return PixelRect{x + dx, y + dy, width, height}; }

    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

}  // namespace rrc

#pragma once

#include "Foundation/Geometry/Point.h"

#include <cstdint>
#include <vector>

namespace rrc {

// The picture of one cursor shape: RGBA pixels (8 bits each, premultiplied alpha as the
// display server keeps cursors), row after row, its hot spot in pixels, and how many pixels
// make one point. Two cursors are the same shape when hot spot, size and pixels are equal.
//
// THREADING CONTRACT: plain value.
struct CursorImage {
    int widthPixels = 0;
    int heightPixels = 0;
    double scale = 1.0;
    fnd::Point hotSpotPixels;
    std::vector<std::uint8_t> rgba;

    bool isSameShape(const CursorImage& other) const {
        return hotSpotPixels == other.hotSpotPixels && widthPixels == other.widthPixels &&
               heightPixels == other.heightPixels && rgba == other.rgba;
    }
};

}  // namespace rrc

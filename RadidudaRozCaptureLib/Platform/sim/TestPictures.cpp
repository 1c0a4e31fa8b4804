/*
 * Builds picture functions that allocate a new buffer on every call and paint it with fill.
 */
#include "RadidudaRozCaptureLib/Platform/sim/TestPictures.h"

#include <algorithm>
#include <memory>

namespace rrc::TestPictures {

namespace {

// Writes bytes in blue, green, red, alpha order with full alpha, over columns fromX up to but
// excluding toX on every row.
void fill(PixelBuffer& buffer, Colour colour, int fromX, int toX) {
    for (int y = 0; y < buffer.height(); ++y) {
        std::uint8_t* row = buffer.row(y);
        for (int x = fromX; x < toX; ++x) {
            row[x * 4 + 0] = colour.blue;
            row[x * 4 + 1] = colour.green;
            row[x * 4 + 2] = colour.red;
            row[x * 4 + 3] = 0xff;
        }
    }
}

}  // namespace

TestPicture solid(Colour colour) {
    return [colour](int width, int height, int) -> PixelBufferRef {
        auto buffer = std::make_shared<PixelBuffer>(width, height);
        fill(*buffer, colour, 0, width);
        return buffer;
    };
}

TestPicture movingBar(int stepPixels) {
    return [stepPixels](int width, int height, int index) -> PixelBufferRef {
        auto buffer = std::make_shared<PixelBuffer>(width, height);
        fill(*buffer, Colour{40, 40, 40}, 0, width);
        // A zero width skips the bar, whose position would otherwise take a modulo by zero.
        if (width > 0) {
            const int barWidth = std::max(1, width / 10);
            // Width 100, step 8, index 13: a bar 10 wide at left 4; at index 12 left is 96 and the
            // bar is clipped to 4 pixels instead of wrapping.
            const int left = static_cast<int>((static_cast<long long>(index) * stepPixels) % width);
            fill(*buffer, Colour{255, 255, 255}, left, std::min(width, left + barWidth));
        }
        return buffer;
    };
}

}  // namespace rrc::TestPictures

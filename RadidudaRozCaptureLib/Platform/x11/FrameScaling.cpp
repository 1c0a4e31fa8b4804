/*
 * Works out where a source picture lands in the output and copies it there with libyuv. At equal
 * size it is a plain copy; otherwise it is a box-filtered scale into a centred rectangle, with the
 * margins zeroed.
 */
#include "RadidudaRozCaptureLib/Platform/x11/FrameScaling.h"

#include <libyuv/planar_functions.h>
#include <libyuv/scale_argb.h>

#include <cmath>
#include <cstring>

namespace rrc {

PixelRect fittedPlacement(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight) {
    // A source without pixels gives an empty placement, which copyScaled turns into an all-zero
    // picture.
    if (sourceWidth <= 0 || sourceHeight <= 0) {
        return PixelRect{};
    }
    if (sourceWidth == targetWidth && sourceHeight == targetHeight) {
        return PixelRect{0, 0, targetWidth, targetHeight};
    }
    // The smaller ratio keeps the aspect. For example, 1920x1080 into 1280x1024 gives a scale of
    // 2/3, a size of 1280x720, and a placement at (0,152).
    const double scale = std::min(static_cast<double>(targetWidth) / sourceWidth,
                                  static_cast<double>(targetHeight) / sourceHeight);
    // Sizes are rounded, then clamped to the target and to at least 1 pixel, so a very thin source
    // still fills one row or column.
    const int width =
        std::max(1, std::min(targetWidth, static_cast<int>(std::lround(sourceWidth * scale))));
    const int height =
        std::max(1, std::min(targetHeight, static_cast<int>(std::lround(sourceHeight * scale))));
    return PixelRect{(targetWidth - width) / 2, (targetHeight - height) / 2, width, height};
}

void copyScaled(const std::uint8_t* source, int sourceBytesPerRow, int sourceWidth,
                int sourceHeight, PixelBuffer& target) {
    const PixelRect placement =
        fittedPlacement(sourceWidth, sourceHeight, target.width(), target.height());
    if (placement.isEmpty()) {
        std::memset(target.data(), 0, target.sizeBytes());
        return;
    }
    // The plain copy applies only when the placement equals the source at the origin, that is,
    // when source and target have the same size.
    if (placement.width == sourceWidth && placement.height == sourceHeight && placement.x == 0 &&
        placement.y == 0) {
        libyuv::ARGBCopy(source, sourceBytesPerRow, target.data(), target.bytesPerRow(),
                         sourceWidth, sourceHeight);
        return;
    }
    // Zeroing happens only when the placement leaves margins; a scale that fills the target
    // overwrites every pixel.
    if (placement.width != target.width() || placement.height != target.height()) {
        std::memset(target.data(), 0, target.sizeBytes());
    }
    // The destination pointer starts at the placement's top-left corner, 4 bytes per pixel, and
    // keeps the target's row stride.
    libyuv::ARGBScale(source, sourceBytesPerRow, sourceWidth, sourceHeight,
                      target.row(placement.y) + static_cast<std::size_t>(placement.x) * 4,
                      target.bytesPerRow(), placement.width, placement.height, libyuv::kFilterBox);
}

}  // namespace rrc

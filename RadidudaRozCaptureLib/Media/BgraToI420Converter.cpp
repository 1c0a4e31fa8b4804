#include "RadidudaRozCaptureLib/Media/BgraToI420Converter.h"

#include <libyuv/convert.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale_argb.h>

#include <algorithm>
#include <cmath>

namespace rrc {

namespace {

// Black in BT.601 limited range.
constexpr int kBlackY = 16;
constexpr int kBlackChroma = 128;

int evenAtLeastTwo(double value) {
    const int rounded = static_cast<int>(std::lround(value)) & ~1;
    return std::max(rounded, 2);
}

}  // namespace

BgraToI420Converter::BgraToI420Converter(int targetWidthPixels, int targetHeightPixels)
    : targetWidth_(targetWidthPixels), targetHeight_(targetHeightPixels) {}

BgraToI420Converter::Placement BgraToI420Converter::placementFor(int sourceWidthPixels,
                                                                 int sourceHeightPixels) const {
    Placement placement;
    const int extraColumns = sourceWidthPixels - targetWidth_;
    const int extraRows = sourceHeightPixels - targetHeight_;
    if (extraColumns >= 0 && extraColumns <= 1 && extraRows >= 0 && extraRows <= 1) {
        placement.cropped = true;
        placement.widthPixels = targetWidth_;
        placement.heightPixels = targetHeight_;
        return placement;
    }
    const double scale = std::min(static_cast<double>(targetWidth_) / sourceWidthPixels,
                                  static_cast<double>(targetHeight_) / sourceHeightPixels);
    placement.widthPixels = std::min(evenAtLeastTwo(sourceWidthPixels * scale), targetWidth_);
    placement.heightPixels = std::min(evenAtLeastTwo(sourceHeightPixels * scale), targetHeight_);
    // Even offsets keep the chroma planes aligned with the luma plane.
    placement.x = ((targetWidth_ - placement.widthPixels) / 2) & ~1;
    placement.y = ((targetHeight_ - placement.heightPixels) / 2) & ~1;
    return placement;
}

bool BgraToI420Converter::convert(const PixelBuffer& source, AVFrame& target) {
    if (source.width() <= 0 || source.height() <= 0) {
        return false;
    }
    const Placement placement = placementFor(source.width(), source.height());
    if (placement.cropped) {
        // libyuv's "ARGB" is B, G, R, A in memory: exactly the captured layout.
        libyuv::ARGBToI420(source.data(), source.bytesPerRow(), target.data[0], target.linesize[0],
                           target.data[1], target.linesize[1], target.data[2], target.linesize[2],
                           targetWidth_, targetHeight_);
        return true;
    }
    convertScaled(source, placement, target);
    return true;
}

void BgraToI420Converter::convertScaled(const PixelBuffer& source, const Placement& placement,
                                        AVFrame& target) {
    if (placement.widthPixels != targetWidth_ || placement.heightPixels != targetHeight_) {
        // Pooled frames keep their previous picture, so the bars are painted every time.
        libyuv::I420Rect(target.data[0], target.linesize[0], target.data[1], target.linesize[1],
                         target.data[2], target.linesize[2], 0, 0, targetWidth_, targetHeight_,
                         kBlackY, kBlackChroma, kBlackChroma);
    }
    if (scaledBgra_.empty()) {
        scaledBgra_.resize(static_cast<std::size_t>(targetWidth_) * targetHeight_ * 4);
    }
    const int scaledBytesPerRow = placement.widthPixels * 4;
    libyuv::ARGBScale(source.data(), source.bytesPerRow(), source.width(), source.height(),
                      scaledBgra_.data(), scaledBytesPerRow, placement.widthPixels,
                      placement.heightPixels, libyuv::kFilterBilinear);
    const int chromaX = placement.x / 2;
    const int chromaY = placement.y / 2;
    libyuv::ARGBToI420(scaledBgra_.data(), scaledBytesPerRow,
                       target.data[0] + placement.y * target.linesize[0] + placement.x,
                       target.linesize[0], target.data[1] + chromaY * target.linesize[1] + chromaX,
                       target.linesize[1], target.data[2] + chromaY * target.linesize[2] + chromaX,
                       target.linesize[2], placement.widthPixels, placement.heightPixels);
}

}  // namespace rrc

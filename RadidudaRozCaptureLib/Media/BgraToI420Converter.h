#pragma once

#include <cstdint>
#include <vector>

#include "RadidudaRozCaptureLib/Media/FFmpegPtr.h"
#include "RadidudaRozCaptureLib/Media/PixelBuffer.h"

namespace rrc {

// Turns captured BGRA pictures of any size into I420 pictures of the encode size, with libyuv
// (BT.601 limited range, the matrix the writer tags the stream with).
//
// How a source is placed:
// - the encode size, or one column and/or row larger (an odd capture encoded at the size
//   rounded down to even): the extra column and row on the right and bottom are cropped;
// - any other size: scaled to fit with its aspect ratio kept, centred, the rest black (a
//   window that changed size is neither stretched nor cut).
//
// THREADING CONTRACT: not thread-safe; one converting thread at a time (the appending thread
// of the writer). The scaling scratch buffer is allocated once, at the first scaled frame.
class BgraToI420Converter {
public:
    BgraToI420Converter(int targetWidthPixels, int targetHeightPixels);

    // Fills `target` (I420, the target size, writable). Returns false for an empty source.
    bool convert(const PixelBuffer& source, AVFrame& target);

    // Where a source of the given size lands in the target, in target pixels (even values).
    struct Placement {
        bool cropped = false;  // true: copied 1:1 from the top-left corner, no scaling
        int x = 0;
        int y = 0;
        int widthPixels = 0;
        int heightPixels = 0;
    };
    Placement placementFor(int sourceWidthPixels, int sourceHeightPixels) const;

private:
    void convertScaled(const PixelBuffer& source, const Placement& placement, AVFrame& target);

    int targetWidth_;
    int targetHeight_;
    std::vector<std::uint8_t> scaledBgra_;
};

}  // namespace rrc

#pragma once

#include "RadidudaRozCaptureLib/Media/PixelBuffer.h"
#include "RadidudaRozCaptureLib/Platform/x11/PixelRect.h"

#include <cstdint>

namespace rrc {

// Where a captured picture lands in an output picture: at the same size a plain copy; at
// another size scaled to fit with its aspect ratio kept, centred (the rest black). A display
// or area keeps its aspect, so it fills the output exactly; a window that was resized during
// the recording is neither stretched nor cut.
//
// THREADING CONTRACT: stateless; callable from any thread.
PixelRect fittedPlacement(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

// Copies or scales (libyuv, box filter) BGRA `source` into `target` at fittedPlacement().
void copyScaled(const std::uint8_t* source, int sourceBytesPerRow, int sourceWidth,
                int sourceHeight, PixelBuffer& target);

}  // namespace rrc

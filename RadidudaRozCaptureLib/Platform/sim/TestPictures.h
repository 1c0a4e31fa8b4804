#pragma once

#include "RadidudaRozCaptureLib/Media/PixelBuffer.h"

#include <cstdint>
#include <functional>

namespace rrc {

// Pictures for simulated screens: a function of the frame size and the frame's index in the
// script.
using TestPicture = std::function<PixelBufferRef(int widthPixels, int heightPixels, int index)>;

// THREADING CONTRACT: stateless; the pictures may be made from any thread.
namespace TestPictures {

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// Every pixel `colour`, whatever the index.
TestPicture solid(Colour colour);
// A white vertical bar a tenth of the width wide on dark grey, moved right by `stepPixels` per
// frame index (wrapping around), so that every frame differs from the one before.
TestPicture movingBar(int stepPixels = 8);

}  // namespace TestPictures

}  // namespace rrc

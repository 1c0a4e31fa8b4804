#pragma once

#include "RadidudaRozCaptureLib/Input/CursorImage.h"

namespace rrc {

// One entry of the cursor id cache: a shape and the id the mouse path file refers to it by.
//
// THREADING CONTRACT: plain value.
struct Cursor {
    int id = 0;
    CursorImage image;
};

}  // namespace rrc

#pragma once

#include "Foundation/Geometry/Rect.h"

namespace mw {

// The live picture of a capture session that a mirror window shows.
//
// THREADING CONTRACT: main thread only.
class VideoPreviewLayer {
public:
    fnd::Rect frame() const { return frame_; }
    void setFrame(const fnd::Rect& frame) { frame_ = frame; }

private:
    fnd::Rect frame_;
};

}  // namespace mw

#pragma once

#include "Foundation/Geometry/Rect.h"
#include "Foundation/Time/MediaTime.h"

#include <optional>

namespace rrc {

enum class CaptureResolution { automatic, best, nominal };

// The screen stream settings a configuration derives: at most 30 frames a second, frames of
// the output size, a queue of 6 frames in flight, and the region of the display to capture.
//
// THREADING CONTRACT: plain value; copies may be used from any thread.
struct StreamConfiguration {
    int queueDepth = 6;
    bool showsCursor = true;
    fnd::MediaTime minimumFrameInterval = fnd::MediaTime::make(1, 30);
    int width = 0;   // pixels
    int height = 0;  // pixels
    CaptureResolution captureResolution = CaptureResolution::best;
    // Points, relative to the top-left corner of the display; absent = the whole display (or
    // window).
    std::optional<fnd::Rect> sourceRect;
    bool includeChildWindows = true;

    friend bool operator==(const StreamConfiguration&, const StreamConfiguration&) = default;
};

}  // namespace rrc

#pragma once

#include "RadidudaRozCaptureLib/Input/MouseLocation.h"
#include "RadidudaRozCaptureLib/Screenshots/ScreenshotImage.h"

#include <functional>
#include <optional>

namespace rrc {

// Takes the two kinds of picture the screenshot manager saves.
//
// THREADING CONTRACT: called on the main loop; the completion runs on the main loop (at once
// or later), at most once.
class ScreenshotCapturerProtocol {
public:
    using Completion = std::function<void(std::optional<ScreenshotImage>)>;

    virtual ~ScreenshotCapturerProtocol() = default;
    // The area around the pointer (within the captured region). Does nothing when the pointer
    // is outside the captured region or the area does not overlap it.
    virtual void captureCursorArea(const MouseLocation& location, Completion completion) = 0;
    // The whole captured region.
    virtual void captureFullscreen(Completion completion) = 0;
};

}  // namespace rrc

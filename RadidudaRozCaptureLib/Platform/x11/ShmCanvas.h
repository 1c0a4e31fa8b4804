#pragma once

#include "RadidudaRozCaptureLib/Platform/x11/PixelRect.h"
#include "RadidudaRozCaptureLib/Platform/x11/ShmSegment.h"

#include <memory>

namespace rrc {

// The captured region as last seen: a shared-memory picture of `bounds` (in the source
// drawable's coordinates) that is updated piecewise. Whole grabs land directly in its segment;
// a grab of a part goes through a scratch segment and is copied in. The two segments are
// allocated once and reused for every frame (the scratch one grows when a larger part comes).
//
// THREADING CONTRACT: one thread at a time (the capture thread).
class ShmCanvas {
public:
    ShmCanvas(XcbConnection& connection, PixelRect bounds);

    // Grabs `part` (clipped to the bounds) of `drawable`, whose coordinates `bounds` is in.
    bool grab(xcb_drawable_t drawable, const PixelRect& part);
    // Grabs `sourceRect` of another drawable (a window pixmap) and copies it to `targetPart`
    // (same size, in the canvas's coordinates).
    bool copyFrom(xcb_drawable_t drawable, const PixelRect& sourceRect,
                  const PixelRect& targetPart);
    // Fills `part` (clipped) with one BGRA colour.
    void fill(const PixelRect& part, std::uint32_t bgra);

    const PixelRect& bounds() const { return bounds_; }
    int bytesPerRow() const { return bounds_.width * 4; }
    std::uint8_t* pixels() { return canvas_->data(); }
    const std::uint8_t* pixels() const { return canvas_->data(); }
    std::uint8_t* pixelAt(int rootX, int rootY) {
        return pixels() + static_cast<std::size_t>(rootY - bounds_.y) * bytesPerRow() +
               static_cast<std::size_t>(rootX - bounds_.x) * 4;
    }

private:
    ShmSegment& scratch(std::size_t bytes);
    void copyRows(const std::uint8_t* source, const PixelRect& targetPart);

    XcbConnection& connection_;
    PixelRect bounds_;
    std::unique_ptr<ShmSegment> canvas_;
    std::unique_ptr<ShmSegment> scratch_;
};

}  // namespace rrc

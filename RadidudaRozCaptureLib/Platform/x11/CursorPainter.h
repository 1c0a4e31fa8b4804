#pragma once

#include "RadidudaRozCaptureLib/Media/PixelBuffer.h"
#include "RadidudaRozCaptureLib/Platform/x11/PixelRect.h"
#include "RadidudaRozCaptureLib/Platform/x11/XcbConnection.h"

#include <cstdint>
#include <vector>

namespace rrc {

// The pointer as the X server shows it (XFixes cursor image: premultiplied ARGB with a hot
// spot) and where it is, drawn into captured frames when the stream shows the cursor. The
// server draws the pointer in hardware, so grabs never contain it.
//
// THREADING CONTRACT: one thread at a time (the capture thread). The connection must have
// negotiated XFixes.
class CursorPainter {
public:
    explicit CursorPainter(XcbConnection& connection) : connection_(connection) {}

    // Reads the current image and position; true when either changed since the last call.
    bool refresh();
    // The cursor image's rectangle in root pixels (its top-left is the position minus the hot
    // spot); empty before the first refresh.
    PixelRect rootRect() const { return rect_; }

    // Blends the cursor into `target`, which shows `sourceRect` (root pixels) at `placement`
    // (target pixels). The image keeps its size; its hot spot lands on the scaled position.
    void paint(PixelBuffer& target, const PixelRect& sourceRect, const PixelRect& placement) const;

private:
    XcbConnection& connection_;
    std::vector<std::uint32_t> image_;
    PixelRect rect_;
    int hotX_ = 0;
    int hotY_ = 0;
    std::uint32_t serial_ = 0;
};

}  // namespace rrc

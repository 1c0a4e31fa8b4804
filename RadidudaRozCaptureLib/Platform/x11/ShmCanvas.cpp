/*
 * Keeps a shared-memory copy of a rectangle of a drawable up to date piece by piece. A grab of the
 * whole rectangle writes straight into the canvas segment. Other grabs and pixmap copies go into a
 * reusable scratch segment and are copied row by row to their place. Fills write into the canvas
 * directly.
 */
#include "RadidudaRozCaptureLib/Platform/x11/ShmCanvas.h"

#include <cstring>

namespace rrc {

ShmCanvas::ShmCanvas(XcbConnection& connection, PixelRect bounds)
    : connection_(connection),
      bounds_(bounds),
      canvas_(
          std::make_unique<ShmSegment>(connection, static_cast<std::size_t>(bounds.area()) * 4)) {
    // Starts all zero, so parts never grabbed read as transparent black.
    std::memset(canvas_->data(), 0, canvas_->sizeBytes());
}

ShmSegment& ShmCanvas::scratch(std::size_t bytes) {
    if (!scratch_ || scratch_->sizeBytes() < bytes) {
        // Grow to at least a quarter of the canvas so that small parts never reallocate.
        const std::size_t quarter = canvas_->sizeBytes() / 4;
        scratch_ = std::make_unique<ShmSegment>(connection_, std::max(bytes, quarter));
    }
    return *scratch_;
}

void ShmCanvas::copyRows(const std::uint8_t* source, const PixelRect& targetPart) {
    const std::size_t rowBytes = static_cast<std::size_t>(targetPart.width) * 4;
    // Source rows are packed at width times 4 bytes; target rows use the canvas stride.
    for (int row = 0; row < targetPart.height; ++row) {
        std::memcpy(pixelAt(targetPart.x, targetPart.y + row), source + row * rowBytes, rowBytes);
    }
}

bool ShmCanvas::grab(xcb_drawable_t drawable, const PixelRect& part) {
    const PixelRect clipped = part.intersection(bounds_);
    if (clipped.isEmpty()) {
        return true;
    }
    // A grab of the full bounds skips the scratch copy.
    if (clipped == bounds_) {
        return canvas_->grab(drawable, bounds_);
    }
    ShmSegment& segment = scratch(static_cast<std::size_t>(clipped.area()) * 4);
    // On failure the canvas keeps its previous pixels.
    if (!segment.grab(drawable, clipped)) {
        return false;
    }
    copyRows(segment.data(), clipped);
    return true;
}

bool ShmCanvas::copyFrom(xcb_drawable_t drawable, const PixelRect& sourceRect,
                         const PixelRect& targetPart) {
    // Mismatched sizes and targets not wholly inside the bounds are refused rather than clipped,
    // since clipping only the target would misalign it with the source.
    if (sourceRect.isEmpty() || sourceRect.width != targetPart.width ||
        sourceRect.height != targetPart.height || targetPart.intersection(bounds_) != targetPart) {
        return false;
    }
    ShmSegment& segment = scratch(static_cast<std::size_t>(sourceRect.area()) * 4);
    if (!segment.grab(drawable, sourceRect)) {
        return false;
    }
    copyRows(segment.data(), targetPart);
    return true;
}

void ShmCanvas::fill(const PixelRect& part, std::uint32_t bgra) {
    const PixelRect clipped = part.intersection(bounds_);
    // A part outside the bounds clips to empty, so no row runs.
    for (int row = 0; row < clipped.height; ++row) {
        auto* pixel = reinterpret_cast<std::uint32_t*>(pixelAt(clipped.x, clipped.y + row));
        std::fill(pixel, pixel + clipped.width, bgra);
    }
}

}  // namespace rrc

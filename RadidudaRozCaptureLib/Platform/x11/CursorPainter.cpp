/*
 * Keeps a copy of the X cursor read through XFixes and paints it onto captured frames. refresh()
 * updates the cached position, hotspot and image. paint() maps the hotspot from the source rect
 * into the placement by the scale between them. It then draws the image at its own size around
 * that point, clipped to the placement.
 */
#include "RadidudaRozCaptureLib/Platform/x11/CursorPainter.h"

#include <xcb/xfixes.h>

namespace rrc {

namespace {

// Premultiplied "over": the destination keeps what the cursor's alpha leaves of it.
std::uint8_t blendChannel(std::uint8_t source, std::uint8_t destination, std::uint32_t alpha) {
    // Source 100, destination 200 and alpha 128 give 100 + 200 * 127 / 255 = 199; sums above 255
    // are clamped.
    const std::uint32_t value = source + destination * (255U - alpha) / 255U;
    return static_cast<std::uint8_t>(value > 255U ? 255U : value);
}

}  // namespace

bool CursorPainter::refresh() {
    xcb_connection_t* c = connection_.get();
    const XcbReply<xcb_xfixes_get_cursor_image_reply_t> reply(
        xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
    // A failed request keeps the cached cursor and reports no change.
    if (!reply) {
        return false;
    }
    const PixelRect rect{reply->x - reply->xhot, reply->y - reply->yhot, reply->width,
                         reply->height};
    // A change is a move, a resize or a new serial.
    const bool changed = rect != rect_ || reply->cursor_serial != serial_;
    // Pixels are copied only for a new serial or on the first call, since a move alone keeps the
    // image.
    if (reply->cursor_serial != serial_ || image_.empty()) {
        const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(reply.get());
        image_.assign(pixels,
                      pixels + xcb_xfixes_get_cursor_image_cursor_image_length(reply.get()));
    }
    rect_ = rect;
    hotX_ = reply->xhot;
    hotY_ = reply->yhot;
    serial_ = reply->cursor_serial;
    return changed;
}

void CursorPainter::paint(PixelBuffer& target, const PixelRect& sourceRect,
                          const PixelRect& placement) const {
    if (rect_.isEmpty() || sourceRect.isEmpty() || placement.isEmpty() ||
        image_.size() < static_cast<std::size_t>(rect_.area())) {
        return;
    }
    const double scaleX = static_cast<double>(placement.width) / sourceRect.width;
    const double scaleY = static_cast<double>(placement.height) / sourceRect.height;
    // A source from 100 to 300 into a placement 400 wide at 0 scales by 2, so a hotspot at screen
    // x 155 lands at 0 + 55 * 2 = 110.
    const int hotTargetX =
        placement.x + static_cast<int>((rect_.x + hotX_ - sourceRect.x) * scaleX);
    const int hotTargetY =
        placement.y + static_cast<int>((rect_.y + hotY_ - sourceRect.y) * scaleY);
    const PixelRect drawn =
        PixelRect{hotTargetX - hotX_, hotTargetY - hotY_, rect_.width, rect_.height}.intersection(
            placement);
    for (int y = drawn.y; y < drawn.maxY(); ++y) {
        std::uint8_t* row = target.row(y);
        const int imageRow = y - (hotTargetY - hotY_);
        for (int x = drawn.x; x < drawn.maxX(); ++x) {
            const std::uint32_t argb = image_[static_cast<std::size_t>(imageRow) * rect_.width +
                                              (x - (hotTargetX - hotX_))];
            const std::uint32_t alpha = argb >> 24;
            // Fully transparent pixels leave the frame untouched; the frame's alpha bytes are
            // never written.
            if (alpha == 0) {
                continue;
            }
            std::uint8_t* pixel = row + static_cast<std::size_t>(x) * 4;
            // The image packs ARGB into 32-bit words, so the low byte is blue, matching the
            // frame's first byte.
            pixel[0] = blendChannel(static_cast<std::uint8_t>(argb), pixel[0], alpha);
            pixel[1] = blendChannel(static_cast<std::uint8_t>(argb >> 8), pixel[1], alpha);
            pixel[2] = blendChannel(static_cast<std::uint8_t>(argb >> 16), pixel[2], alpha);
        }
    }
}

}  // namespace rrc

#include "RadidudaRozCaptureLib/Input/platform/x11/X11Desktop.h"

#include "RadidudaRozCaptureLib/Platform/x11/X11Monitors.h"

#include <xcb/xfixes.h>

namespace rrc {

namespace {

X11CoordinateSpace spaceOf(XcbConnection& connection, std::vector<fnd::Rect>& screens) {
    const std::vector<X11Monitor> monitors = readMonitors(connection);
    const X11CoordinateSpace space(monitors.front().pixels, readDesktopScaleFactor(connection));
    for (const X11Monitor& monitor : monitors) {
        screens.push_back(space.globalRect(monitor.pixels));
    }
    return space;
}

}  // namespace

X11Desktop::X11Desktop(const std::string& displayName)
    : connection_(std::make_unique<XcbConnection>(displayName)),
      space_(spaceOf(*connection_, screens_)) {
    connection_->requireExtension(&xcb_xfixes_id, "XFixes");
    XcbReply<xcb_xfixes_query_version_reply_t>(xcb_xfixes_query_version_reply(
        connection_->get(), xcb_xfixes_query_version(connection_->get(), 4, 0), nullptr));
}

fnd::Point X11Desktop::mouseLocation() const {
    return pointerLocation(*connection_, space_);
}

fnd::Point X11Desktop::pointerLocation(XcbConnection& connection, const X11CoordinateSpace& space) {
    xcb_connection_t* c = connection.get();
    const XcbReply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, connection.root()), nullptr));
    if (!pointer) {
        // Off every screen: the conversion then reports that no screen holds it.
        return fnd::Point{-1e9, -1e9};
    }
    return space.globalRect(PixelRect{pointer->root_x, pointer->root_y, 0, 0}).origin;
}

std::optional<CursorImage> X11Desktop::currentSystemCursor() {
    xcb_connection_t* c = connection_->get();
    const XcbReply<xcb_xfixes_get_cursor_image_reply_t> reply(
        xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
    if (!reply) {
        return std::nullopt;
    }
    if (cursor_ && reply->cursor_serial == cursorSerial_) {
        return cursor_;
    }
    CursorImage image;
    image.widthPixels = reply->width;
    image.heightPixels = reply->height;
    image.scale = space_.scaleFactor();
    image.hotSpotPixels =
        fnd::Point{static_cast<double>(reply->xhot), static_cast<double>(reply->yhot)};
    const std::uint32_t* argb = xcb_xfixes_get_cursor_image_cursor_image(reply.get());
    const int count = xcb_xfixes_get_cursor_image_cursor_image_length(reply.get());
    image.rgba.reserve(static_cast<std::size_t>(count) * 4);
    for (int i = 0; i < count; ++i) {
        const std::uint32_t pixel = argb[i];
        image.rgba.push_back(static_cast<std::uint8_t>(pixel >> 16));
        image.rgba.push_back(static_cast<std::uint8_t>(pixel >> 8));
        image.rgba.push_back(static_cast<std::uint8_t>(pixel));
        image.rgba.push_back(static_cast<std::uint8_t>(pixel >> 24));
    }
    cursorSerial_ = reply->cursor_serial;
    cursor_ = std::move(image);
    return cursor_;
}

}  // namespace rrc

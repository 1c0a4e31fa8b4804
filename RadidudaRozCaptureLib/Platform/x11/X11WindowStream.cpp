/*
 * Captures one top-level window from its own composite pixmap rather than from the screen. The
 * constructor finds the top-level ancestor, redirects the root's children, sets up damage, cursor
 * and picture pool, then creates the ticker that calls tick on the capture thread. Each tick
 * drains structure events into the window state, rectangle and needsPixmap_, names a fresh pixmap
 * when needed, and then posts either an idle frame or the whole pixmap, scaled to the picture.
 */
#include "RadidudaRozCaptureLib/Platform/x11/X11WindowStream.h"

#include "RadidudaRozCaptureLib/Platform/x11/FrameScaling.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11Monitors.h"

#include "Foundation/Time/HostClock.h"

#include <xcb/composite.h>

#include <sstream>

namespace rrc {

namespace {

std::string hexId(std::uint32_t window) {
    std::ostringstream text;
    text << "0x" << std::hex << window;
    return text.str();
}

}  // namespace

// Climbs the tree until the parent is the root. It returns the window itself when it already is a
// top-level or the root, and none when a query fails.
xcb_window_t topLevelAncestor(XcbConnection& connection, xcb_window_t window) {
    xcb_connection_t* c = connection.get();
    xcb_window_t current = window;
    while (true) {
        const XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr));
        if (!tree) {
            return XCB_WINDOW_NONE;
        }
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) {
            return current;
        }
        current = tree->parent;
    }
}

X11WindowStream::X11WindowStream(const std::string& displayName, std::uint32_t clientWindow,
                                 const StreamConfiguration& configuration)
    : connection_(std::make_unique<XcbConnection>(displayName)),
      showsCursor_(configuration.showsCursor) {
    negotiateCaptureExtensions(*connection_);
    scaleFactor_ = readDesktopScaleFactor(*connection_);
    frame_ = topLevelAncestor(*connection_, clientWindow);
    if (frame_ == XCB_WINDOW_NONE || clientWindow == connection_->root()) {
        throw X11Error("window " + hexId(clientWindow) + " does not exist");
    }
    xcb_connection_t* c = connection_->get();
    // Each top-level gets its own pixmap; the server keeps drawing the screen as before.
    xcb_composite_redirect_subwindows(c, connection_->root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    // Its owner repaints the parts that were covered when the pixmap was made.
    xcb_clear_area(c, 1, frame_, 0, 0, 0, 0);
    // A clear with exposures on and a zero size covers the whole window and makes the server send
    // Expose events; here the client gets them too when it sits inside a frame.
    if (clientWindow != frame_) {
        xcb_clear_area(c, 1, clientWindow, 0, 0, 0, 0);
    }
    // Structure events on the frame report the moves, resizes, reparenting, mapping and
    // destruction that drainEvents reacts to.
    const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, frame_, XCB_CW_EVENT_MASK, &events);
    readGeometry();
    damage_ = std::make_unique<DamageTracker>(*connection_, frame_);
    cursor_ = std::make_unique<CursorPainter>(*connection_);
    // A zero configured size takes the window's size at construction; later resizes are scaled
    // into this fixed picture size.
    const int width = configuration.width > 0 ? configuration.width : rootRect_.width;
    const int height = configuration.height > 0 ? configuration.height : rootRect_.height;
    pictures_ = std::make_unique<PixelBufferPool>(
        width, height, static_cast<std::size_t>(std::max(1, configuration.queueDepth)));
    connection_->flush();
    // The interval is never shorter than kFrameIntervalNs, whatever the configuration asks.
    ticker_ = std::make_unique<CaptureTicker>(
        std::max(configuration.minimumFrameInterval.nanoseconds(), StreamOutput::kFrameIntervalNs),
        [this](fnd::HostTime deadline) { tick(deadline); });
}

X11WindowStream::~X11WindowStream() {
    // Stops the capture thread first, so no tick uses the pixmap or connection while they are
    // released.
    ticker_->stop();
    if (pixmap_ != XCB_PIXMAP_NONE && !connection_->hasError()) {
        xcb_free_pixmap(connection_->get(), pixmap_);
        connection_->flush();
    }
}

void X11WindowStream::addStreamOutput(StreamOutputType type, fnd::DispatchQueue& queue,
                                      SampleHandler handler) {
    if (type == StreamOutputType::screen) {
        output_.set(queue, std::move(handler));
    }
}

void X11WindowStream::startCapture() {
    if (windowState_ == WindowState::destroyed || connection_->hasError()) {
        throw X11Error("window " + hexId(frame_) + " is gone");
    }
    // Frames during the next kWarmUpSeconds are delivered even without damage.
    warmUpEnd_ = fnd::MonotonicHostClock::shared().now().addingSeconds(kWarmUpSeconds);
    ticker_->start();
}

void X11WindowStream::stopCapture() {
    ticker_->stop();
}

void X11WindowStream::readGeometry() {
    xcb_connection_t* c = connection_->get();
    // Both requests go out before either reply is awaited, so they cost one round trip.
    const auto geometryCookie = xcb_get_geometry(c, frame_);
    const auto attributesCookie = xcb_get_window_attributes(c, frame_);
    const XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, geometryCookie, nullptr));
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
    if (!geometry || !attributes) {
        windowState_ = WindowState::destroyed;
        return;
    }
    const int border = geometry->border_width;
    // The border counts on both sides: 800 by 600 with a 1-pixel border gives 802 by 602.
    const PixelRect rect{geometry->x, geometry->y, geometry->width + 2 * border,
                         geometry->height + 2 * border};
    // Only a size change calls for a new pixmap; a move keeps the old one.
    if (rect.width != rootRect_.width || rect.height != rootRect_.height) {
        needsPixmap_ = true;
    }
    rootRect_ = rect;
    windowState_ = attributes->map_state == XCB_MAP_STATE_VIEWABLE ? WindowState::viewable
                                                                   : WindowState::unmapped;
}

void X11WindowStream::drainEvents() {
    bool geometryChanged = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_->get())) {
        switch (event->response_type & 0x7F) {
            case XCB_CONFIGURE_NOTIFY:
            case XCB_REPARENT_NOTIFY:
                geometryChanged = true;
                break;
            case XCB_MAP_NOTIFY:
                // A mapped window gets a new pixmap.
                needsPixmap_ = true;
                geometryChanged = true;
                break;
            case XCB_UNMAP_NOTIFY:
                windowState_ = WindowState::unmapped;
                break;
            case XCB_DESTROY_NOTIFY:
                windowState_ = WindowState::destroyed;
                break;
            default:
                break;
        }
        std::free(event);
    }
    // Geometry is read once for the whole batch, and not at all for a destroyed window.
    if (geometryChanged && windowState_ != WindowState::destroyed) {
        readGeometry();
    }
}

bool X11WindowStream::nameNewPixmap() {
    xcb_connection_t* c = connection_->get();
    if (pixmap_ != XCB_PIXMAP_NONE) {
        xcb_free_pixmap(c, pixmap_);
    }
    pixmap_ = xcb_generate_id(c);
    const XcbReply<xcb_generic_error_t> error(
        xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, frame_, pixmap_)));
    if (error) {
        // needsPixmap_ stays set, so the next tick tries again.
        pixmap_ = XCB_PIXMAP_NONE;
        return false;
    }
    if (!canvas_ || canvas_->bounds().width != rootRect_.width ||
        canvas_->bounds().height != rootRect_.height) {
        canvas_ = std::make_unique<ShmCanvas>(*connection_,
                                              PixelRect{0, 0, rootRect_.width, rootRect_.height});
    }
    needsPixmap_ = false;
    // A new pixmap is delivered once even if no damage arrives for it.
    needsFullFrame_ = true;
    return true;
}

void X11WindowStream::tick(fnd::HostTime deadline) {
    // With a broken connection the tick posts nothing at all.
    if (connection_->hasError()) {
        return;
    }
    drainEvents();
    const fnd::HostTime now = fnd::MonotonicHostClock::shared().now();
    if (windowState_ != WindowState::viewable || (needsPixmap_ && !nameNewPixmap())) {
        output_.postIdle(now);
        return;
    }
    // Damage is taken on every viewable tick so it does not pile up. Any region counts, as the
    // whole pixmap is grabbed.
    const bool damaged = !damage_->takeDamage().empty();
    // The pointer counts only when it is shown, has changed and overlaps the window's rectangle.
    const bool pointerMoved = showsCursor_ && cursor_->refresh() &&
                              !cursor_->rootRect().intersection(rootRect_).isEmpty();
    // Before warmUpEnd_, every tick delivers a frame.
    if (!damaged && !pointerMoved && !needsFullFrame_ && deadline >= warmUpEnd_) {
        output_.postIdle(now);
        return;
    }
    deliverFrame();
}

void X11WindowStream::deliverFrame() {
    const std::shared_ptr<PixelBuffer> picture = pictures_->acquire();
    if (!picture) {
        // Nothing, not even an idle frame, is posted on this tick.
        needsFullFrame_ = true;  // try again at the next tick
        return;
    }
    const fnd::HostTime capturedAt = fnd::MonotonicHostClock::shared().now();
    // A failed grab asks the next tick for a new pixmap.
    if (!canvas_->grab(pixmap_, canvas_->bounds())) {
        needsPixmap_ = true;
        return;
    }
    needsFullFrame_ = false;
    copyScaled(canvas_->pixels(), canvas_->bytesPerRow(), rootRect_.width, rootRect_.height,
               *picture);
    if (showsCursor_) {
        // The pointer goes where fittedPlacement puts the window's size inside the picture.
        cursor_->paint(*picture, rootRect_,
                       fittedPlacement(rootRect_.width, rootRect_.height, picture->width(),
                                       picture->height()));
    }
    output_.postComplete(picture, capturedAt, scaleFactor_);
}

}  // namespace rrc

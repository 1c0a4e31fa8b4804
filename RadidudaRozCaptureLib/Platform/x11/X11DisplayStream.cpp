/*
 * Captures an area of one display at a fixed rate and delivers pictures or idle samples to a
 * single screen output. The constructor resolves the capture rectangle from the monitors, the
 * filter and the source rectangle. It then builds the shared-memory canvas, a damage tracker on
 * the root, the compositor for excluded windows, the cursor painter and a pool of pictures, and
 * starts listening for window structure events. Each tick of the ticker collects damage and
 * stacking changes into pendingGrab_ and pendingRecompose_, then posts either an idle sample or a
 * frame built by deliverFrame. Work that could not be delivered carries over to the next tick.
 */
#include "RadidudaRozCaptureLib/Platform/x11/X11DisplayStream.h"

#include "RadidudaRozCaptureLib/Platform/x11/FrameScaling.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11CoordinateSpace.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11Monitors.h"

#include "Foundation/Time/HostClock.h"
#include "RadidudaRozCaptureLib/Diagnostics/ConsoleOutput.h"

#include <unistd.h>

namespace rrc {

namespace {

// A configured interval shorter than kFrameIntervalNs is raised to it, so a 0 interval gives
// kFrameIntervalNs.
std::int64_t intervalNanoseconds(const StreamConfiguration& configuration) {
    // Never faster than 30 frames a second.
    return std::max(configuration.minimumFrameInterval.nanoseconds(),
                    StreamOutput::kFrameIntervalNs);
}

// Also returns the desktop scale factor through `scaleFactor`. The first monitor serves as the
// primary for the coordinate space, and also as the display when the filter names none.
PixelRect captureRectFor(XcbConnection& connection, const ContentFilter& filter,
                         const StreamConfiguration& configuration, int& scaleFactor) {
    const std::vector<X11Monitor> monitors = readMonitors(connection);
    scaleFactor = readDesktopScaleFactor(connection);
    const X11CoordinateSpace space(monitors.front().pixels, scaleFactor);
    const X11Monitor* monitor = &monitors.front();
    if (filter.display) {
        const auto found = std::find_if(monitors.begin(), monitors.end(), [&](const X11Monitor& m) {
            return m.id == filter.display->displayID;
        });
        if (found == monitors.end()) {
            throw X11Error("display " + std::to_string(filter.display->displayID) +
                           " is not connected");
        }
        monitor = &*found;
    }
    PixelRect rect = monitor->pixels;
    if (configuration.sourceRect) {
        // The source rectangle is given in points from the monitor's top-left corner; e.g. scale
        // 2, source (10, 10, 50, 50) on a monitor at root (1280, 0) gives root (1300, 20, 100,
        // 100).
        rect = space.rootRectInDisplay(*configuration.sourceRect, monitor->pixels);
    }
    const xcb_screen_t* screen = connection.screen();
    const PixelRect root{0, 0, screen->width_in_pixels, screen->height_in_pixels};
    // Clipping is only against the root, so an area may extend onto a neighbouring monitor. Only
    // an area wholly off the screen fails.
    rect = rect.intersection(root);
    if (rect.isEmpty()) {
        throw X11Error("the area to capture lies outside the screen");
    }
    return rect;
}

}  // namespace

X11DisplayStream::X11DisplayStream(const std::string& displayName, const ContentFilter& filter,
                                   const StreamConfiguration& configuration)
    : connection_(std::make_unique<XcbConnection>(displayName)),
      showsCursor_(configuration.showsCursor) {
    // Negotiated first, before the canvas, damage tracker and compositor are built on this
    // connection.
    negotiateCaptureExtensions(*connection_);
    int scaleFactor = 1;
    captureRect_ = captureRectFor(*connection_, filter, configuration, scaleFactor);
    scaleFactor_ = scaleFactor;
    canvas_ = std::make_unique<ShmCanvas>(*connection_, captureRect_);
    damage_ = std::make_unique<DamageTracker>(*connection_, connection_->root());
    compositor_ = std::make_unique<ExcludedWindowCompositor>(
        *connection_, ExcludedWindowCompositor::Rules::forFilter(filter), captureRect_);
    cursor_ = std::make_unique<CursorPainter>(*connection_);
    // A size of 0 or less means the capture rectangle's own size.
    const int width = configuration.width > 0 ? configuration.width : captureRect_.width;
    const int height = configuration.height > 0 ? configuration.height : captureRect_.height;
    // The queue depth sets how many pictures the pool holds, with at least 1.
    pictures_ = std::make_unique<PixelBufferPool>(
        width, height, static_cast<std::size_t>(std::max(1, configuration.queueDepth)));
    // Window creation, moves and restacking tell us when the excluded windows may have moved.
    const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_->get(), connection_->root(), XCB_CW_EVENT_MASK,
                                 &events);
    connection_->flush();
    // Created last, because its callback runs tick(), which uses every member built above.
    ticker_ = std::make_unique<CaptureTicker>(intervalNanoseconds(configuration),
                                              [this](fnd::HostTime deadline) { tick(deadline); });
}

X11DisplayStream::~X11DisplayStream() {
    // Stops the ticker before the members it uses are destroyed.
    ticker_->stop();
}

void X11DisplayStream::addStreamOutput(StreamOutputType type, fnd::DispatchQueue& queue,
                                       SampleHandler handler) {
    if (type == StreamOutputType::screen) {
        output_.set(queue, std::move(handler));
    }
}

void X11DisplayStream::startCapture() {
    if (connection_->hasError()) {
        throw X11Error("the connection to X display \"" + connection_->displayName() + "\" broke");
    }
    // Ticks whose deadline falls before this instant grab the whole capture rectangle.
    warmUpEnd_ = fnd::MonotonicHostClock::shared().now().addingSeconds(kWarmUpSeconds);
    ticker_->start();
}

void X11DisplayStream::stopCapture() {
    ticker_->stop();
    ConsoleOutput::printLine("X11DisplayStream: " + std::to_string(counts_.complete) +
                             " complete frames, " + std::to_string(counts_.idle) + " idle, " +
                             std::to_string(ticker_->skippedTicks()) + " late ticks skipped, " +
                             std::to_string(counts_.noFreePicture) +
                             " dropped for want of a free picture");
}

void X11DisplayStream::drainEvents() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_->get())) {
        // Masking with 0x7F drops the bit that marks events sent by clients, so those events match
        // too.
        switch (event->response_type & 0x7F) {
            case XCB_CREATE_NOTIFY:
            case XCB_DESTROY_NOTIFY:
            case XCB_MAP_NOTIFY:
            case XCB_UNMAP_NOTIFY:
            case XCB_CONFIGURE_NOTIFY:
            case XCB_REPARENT_NOTIFY:
            case XCB_CIRCULATE_NOTIFY:
                stackChanged_ = true;
                break;
            default:
                // DAMAGE notifications and errors of requests without replies (a window that
                // vanished between two reads): the next look at the damage covers them.
                break;
        }
        // Events returned by xcb_poll_for_event are heap-allocated and must be freed by the
        // caller.
        std::free(event);
    }
}

PixelRect X11DisplayStream::damagedPart() {
    // Builds the bounding box of every damaged rectangle after clipping each one to the capture
    // rectangle.
    PixelRect box;
    for (const PixelRect& rect : damage_->takeDamage()) {
        box = box.unionWith(rect.intersection(captureRect_));
    }
    return box;
}

bool X11DisplayStream::pointerChanged() {
    // Reports a change only when the cursor is drawn and refresh() says it changed. The old
    // rectangle counts too, because a pointer leaving the area must be erased from it.
    if (!showsCursor_ || !cursor_->refresh()) {
        return false;
    }
    const PixelRect now = cursor_->rootRect();
    const bool visible = !now.intersection(captureRect_).isEmpty() ||
                         !lastCursorRect_.intersection(captureRect_).isEmpty();
    lastCursorRect_ = now;
    return visible;
}

void X11DisplayStream::tick(fnd::HostTime deadline) {
    if (connection_->hasError()) {
        return;
    }
    drainEvents();
    pendingGrab_ = pendingGrab_.unionWith(damagedPart());
    // During the warm-up every frame is grabbed whole, whatever the damage.
    if (deadline < warmUpEnd_) {
        pendingGrab_ = captureRect_;
    }
    if (stackChanged_) {
        // Reset before the refresh, so events drained on a later tick trigger the next refresh.
        stackChanged_ = false;
        for (const PixelRect& rect : compositor_->refreshStack()) {
            pendingRecompose_.push_back(rect);
        }
    }
    for (const PixelRect& part : compositor_->takeHiddenDamage()) {
        pendingRecompose_.push_back(part);
    }
    const bool pointerMoved = pointerChanged();
    const fnd::HostTime now = fnd::MonotonicHostClock::shared().now();
    // Idle only when there is nothing to grab, nothing to recompose and no pointer change to show.
    if (pendingGrab_.isEmpty() && pendingRecompose_.empty() && !pointerMoved) {
        output_.postIdle(now);
        ++counts_.idle;
        return;
    }
    // The pending parts are handed over; deliverFrame either clears them or, when no picture is
    // free, puts the recompose list back.
    deliverFrame(pendingGrab_, std::move(pendingRecompose_));
}

void X11DisplayStream::deliverFrame(const PixelRect& grabPart,
                                    std::vector<PixelRect> recomposeParts) {
    const std::shared_ptr<PixelBuffer> picture = pictures_->acquire();
    if (!picture) {
        // Every picture is still queued: drop this frame; what changed waits for the next.
        pendingRecompose_ = std::move(recomposeParts);
        ++counts_.noFreePicture;
        return;
    }
    const fnd::HostTime capturedAt = fnd::MonotonicHostClock::shared().now();
    if (!grabPart.isEmpty()) {
        canvas_->grab(connection_->root(), grabPart);
        // The grab brought the excluded windows back into that part.
        for (const PixelRect& excluded : compositor_->excludedRects()) {
            recomposeParts.push_back(excluded.intersection(grabPart));
        }
    }
    for (const PixelRect& part : recomposeParts) {
        compositor_->recompose(part, *canvas_);
    }
    pendingGrab_ = PixelRect{};
    pendingRecompose_.clear();
    // The whole canvas is scaled every time; parts not grabbed this tick keep the pixels of
    // earlier grabs.
    copyScaled(canvas_->pixels(), canvas_->bytesPerRow(), captureRect_.width, captureRect_.height,
               *picture);
    if (showsCursor_) {
        // The cursor is placed with the same fitted placement of the capture rectangle in the
        // picture.
        cursor_->paint(*picture, captureRect_,
                       fittedPlacement(captureRect_.width, captureRect_.height, picture->width(),
                                       picture->height()));
    }
    output_.postComplete(picture, capturedAt, scaleFactor_);
    ++counts_.complete;
}

}  // namespace rrc

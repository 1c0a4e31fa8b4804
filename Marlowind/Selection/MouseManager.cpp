/*
 * Turns the event source's pointer events into the four publishers. startMonitoring subscribes
 * once and holds the token in monitor_, stopMonitoring cancels it, and publish sends each event to
 * the stream for its kind after writing a debug line.
 */
#include "Marlowind/Selection/MouseManager.h"

#include <string>

namespace mw {
namespace {

// Formats a point as "(x, y)" for the debug lines below.
std::string describe(fnd::Point p) {
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

}  // namespace

MouseManager::MouseManager(std::shared_ptr<fnd::LogProtocol> logger,
                           std::shared_ptr<PointerEventSourceProtocol> eventSource)
    : logger_(std::move(logger)), eventSource_(std::move(eventSource)) {}

void MouseManager::startMonitoring() {
    isMonitoring_ = true;
    // The active check keeps a repeated startMonitoring from opening a second subscription, so
    // each event is published once; isMonitoring_ is set even without a source.
    if (eventSource_ && !monitor_.isActive()) {
        // The receiver captures this raw; events arrive only while monitor_ holds the token.
        monitor_ = eventSource_->start([this](const PointerEvent& event) { publish(event); });
    }
}

void MouseManager::stopMonitoring() {
    isMonitoring_ = false;
    monitor_.cancel();
}

void MouseManager::publish(const PointerEvent& event) {
    switch (event.kind) {
        case PointerEvent::Kind::moved:
            logger_->debug("Mouse moved global to point: " + describe(event.location));
            mouseMovePublisher.send(event.location);
            break;
        case PointerEvent::Kind::leftDragged:
            logger_->debug("Mouse dragged local to point: " + describe(event.location));
            leftMouseDraggedPublisher.send(event.location);
            break;
        case PointerEvent::Kind::leftUp:
            logger_->debug("Mouse left up to point in window: " + describe(event.location) +
                           ", screen: " + describe(event.location));
            // Both halves of the pair carry the same global location.
            mouseLeftUpPublisher.send({event.location, event.location});
            break;
        case PointerEvent::Kind::rightUp:
            logger_->debug("Mouse right up to point: " + describe(event.location));
            mouseRightUpPublisher.send(event.location);
            break;
    }
}

}  // namespace mw

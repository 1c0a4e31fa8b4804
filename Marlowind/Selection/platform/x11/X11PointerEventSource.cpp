/*
 * Turns global mouse events into pointer events for a receiver. start opens a desktop handle for
 * pointer queries and an input monitor, and subscribes to moves, drags and left and right button
 * releases. Each event is mapped to a PointerEvent kind, and its position is asked of the desktop
 * handle at delivery. The returned Cancellable drops the monitor token.
 */
#include "Marlowind/Selection/platform/x11/X11PointerEventSource.h"

#include "RadidudaRozCaptureLib/Input/platform/x11/X11Desktop.h"
#include "RadidudaRozCaptureLib/Input/platform/x11/X11InputMonitor.h"

#include <memory>
#include <optional>
#include <utility>

namespace mw {
namespace {

// Right and other-button drags are reported as plain moves, and only left drags keep their own
// kind. Every other type maps to nullopt and is dropped.
std::optional<PointerEvent::Kind> kindOf(rrc::InputEventType type) {
    switch (type) {
        case rrc::InputEventType::mouseMoved:
        case rrc::InputEventType::rightMouseDragged:
        case rrc::InputEventType::otherMouseDragged:
            return PointerEvent::Kind::moved;
        case rrc::InputEventType::leftMouseDragged:
            return PointerEvent::Kind::leftDragged;
        case rrc::InputEventType::leftMouseUp:
            return PointerEvent::Kind::leftUp;
        case rrc::InputEventType::rightMouseUp:
            return PointerEvent::Kind::rightUp;
        default:
            return std::nullopt;
    }
}

}  // namespace

X11PointerEventSource::X11PointerEventSource(std::string displayName, fnd::MainLoop& mainLoop,
                                             const fnd::HostClock& clock)
    : displayName_(std::move(displayName)), mainLoop_(mainLoop), clock_(clock) {}

fnd::Cancellable X11PointerEventSource::start(Receiver receiver) {
    // Shared, so the monitor's callback keeps the desktop handle alive for as long as the callback
    // exists.
    auto pointer = std::make_shared<rrc::X11Desktop>(displayName_);
    rrc::X11InputMonitor monitor(displayName_, mainLoop_, clock_);
    const rrc::InputEventMask mask = rrc::maskOf(rrc::InputEventType::mouseMoved) |
                                     rrc::maskOf(rrc::InputEventType::leftMouseDragged) |
                                     rrc::maskOf(rrc::InputEventType::rightMouseDragged) |
                                     rrc::maskOf(rrc::InputEventType::otherMouseDragged) |
                                     rrc::maskOf(rrc::InputEventType::leftMouseUp) |
                                     rrc::maskOf(rrc::InputEventType::rightMouseUp);
    std::shared_ptr<rrc::InputMonitorToken> token = monitor.addGlobalMonitor(
        mask, [pointer, receiver = std::move(receiver)](const rrc::InputEvent& event) {
            if (const auto kind = kindOf(event.type)) {
                // The position is the server's current pointer location at delivery, not a value
                // carried by the event.
                receiver(PointerEvent{*kind, pointer->mouseLocation()});
            }
        });
    // Mutable, because reset changes the captured copy; cancelling drops this reference to the
    // token.
    return fnd::Cancellable([token]() mutable { token.reset(); });
}

}  // namespace mw

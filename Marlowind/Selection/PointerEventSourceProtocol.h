#pragma once

#include "Foundation/Geometry/Point.h"
#include "Foundation/Reactive/Cancellable.h"

#include <functional>

namespace mw {

// One pointer event anywhere on the desktop, in global points.
struct PointerEvent {
    enum class Kind { moved, leftDragged, leftUp, rightUp };
    Kind kind = Kind::moved;
    fnd::Point location;
};

// The pointer as the selection watchers follow it: every move, left drag, left and right
// button release, over any application's windows and over our own.
//
// Implementations: SimPointerEventSource (scripted) and the X11 backend (XInput2 raw events on
// the root window).
//
// THREADING CONTRACT: main thread only; events are delivered on the main thread, while the
// returned token is held.
class PointerEventSourceProtocol {
public:
    using Receiver = std::function<void(const PointerEvent&)>;

    virtual ~PointerEventSourceProtocol() = default;

    [[nodiscard]] virtual fnd::Cancellable start(Receiver receiver) = 0;
};

}  // namespace mw

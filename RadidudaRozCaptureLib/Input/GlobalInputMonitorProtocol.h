#pragma once

#include "RadidudaRozCaptureLib/Input/InputEvent.h"

#include <functional>
#include <memory>

namespace rrc {

// An installed global monitor; dropping it removes the monitor, and no event reaches its
// handler afterwards (also none that was already queued).
//
// THREADING CONTRACT: drop it on the main loop.
class InputMonitorToken {
public:
    virtual ~InputMonitorToken() = default;
};

// Watches the whole desktop's pointer and keyboard input, including input that goes to other
// applications. Only the types in the mask are delivered.
//
// THREADING CONTRACT: addGlobalMonitor() is called on the main loop, and handlers run on the
// main loop, one event at a time, in the order the events happened.
class GlobalInputMonitorProtocol {
public:
    using Handler = std::function<void(const InputEvent&)>;

    virtual ~GlobalInputMonitorProtocol() = default;
    virtual std::unique_ptr<InputMonitorToken> addGlobalMonitor(InputEventMask mask,
                                                                Handler handler) = 0;
};

}  // namespace rrc

#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Time/HostClock.h"
#include "Marlowind/Selection/PointerEventSourceProtocol.h"

#include <string>

namespace mw {

// The desktop's pointer on X11: XInput2 raw events on the root window (the capture library's
// input monitor, so every application's windows and our own are covered) for moves, left
// drags and button releases, each with the pointer's position asked of the server and
// converted to global points with the displays as they are when monitoring starts.
//
// THREADING CONTRACT: main loop only; events are delivered there.
class X11PointerEventSource final : public PointerEventSourceProtocol {
public:
    // `displayName` "" = $DISPLAY.
    X11PointerEventSource(std::string displayName, fnd::MainLoop& mainLoop,
                          const fnd::HostClock& clock);

    // Throws X11Error when the display cannot be opened or lacks XInput 2.
    fnd::Cancellable start(Receiver receiver) override;

private:
    std::string displayName_;
    fnd::MainLoop& mainLoop_;
    const fnd::HostClock& clock_;
};

}  // namespace mw

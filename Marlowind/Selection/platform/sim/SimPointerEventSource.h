#pragma once

#include "Foundation/Reactive/PassthroughSubject.h"
#include "Marlowind/Selection/PointerEventSourceProtocol.h"

namespace mw {

// Pointer events sent by the test, delivered synchronously to every started receiver.
//
// THREADING CONTRACT: main thread (the test's thread) only.
class SimPointerEventSource final : public PointerEventSourceProtocol {
public:
    fnd::Cancellable start(Receiver receiver) override { return events_.sink(std::move(receiver)); }

    void send(PointerEvent::Kind kind, fnd::Point location) const {
        events_.send({kind, location});
    }
    bool isStarted() const { return events_.subscriberCount() > 0; }

private:
    fnd::PassthroughSubject<PointerEvent> events_;
};

}  // namespace mw

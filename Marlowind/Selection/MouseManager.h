#pragma once

#include "Foundation/Geometry/Point.h"
#include "Foundation/Logging/LogProtocol.h"
#include "Foundation/Reactive/Cancellable.h"
#include "Foundation/Reactive/PassthroughSubject.h"
#include "Marlowind/Selection/PointerEventSourceProtocol.h"

#include <memory>
#include <utility>

namespace mw {

// The pointer streams shared by the display, window and area watchers: between
// startMonitoring() and stopMonitoring() every move, left drag and button release of the
// desktop's pointer is published, in global points. Without an event source nothing arrives.
//
// THREADING CONTRACT: main thread only; the streams send on the main thread.
class MouseManager {
public:
    explicit MouseManager(std::shared_ptr<fnd::LogProtocol> logger,
                          std::shared_ptr<PointerEventSourceProtocol> eventSource = nullptr);

    fnd::PassthroughSubject<fnd::Point> mouseMovePublisher;
    fnd::PassthroughSubject<fnd::Point> leftMouseDraggedPublisher;
    // Location in window, pointer location (both global points on this desktop).
    fnd::PassthroughSubject<std::pair<fnd::Point, fnd::Point>> mouseLeftUpPublisher;
    fnd::PassthroughSubject<fnd::Point> mouseRightUpPublisher;

    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const { return isMonitoring_; }

private:
    void publish(const PointerEvent& event);

    std::shared_ptr<fnd::LogProtocol> logger_;
    std::shared_ptr<PointerEventSourceProtocol> eventSource_;
    fnd::Cancellable monitor_;
    bool isMonitoring_ = false;
};

}  // namespace mw

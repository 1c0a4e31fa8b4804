#pragma once

#include "Foundation/Geometry/Point.h"
#include "Foundation/Logging/LogProtocol.h"
#include "Foundation/Reactive/PassthroughSubject.h"

#include <memory>
#include <utility>

namespace mw {

// The pointer streams shared by the display, window and area watchers. Placeholder shape: the
// streams and the monitor switch; the desktop's event monitors come with the discovery.
//
// THREADING CONTRACT: main thread only.
class MouseManager {
public:
    explicit MouseManager(std::shared_ptr<fnd::LogProtocol> logger) : logger_(std::move(logger)) {}

    fnd::PassthroughSubject<fnd::Point> mouseMovePublisher;
    fnd::PassthroughSubject<fnd::Point> leftMouseDraggedPublisher;
    // Location in window, pointer location.
    fnd::PassthroughSubject<std::pair<fnd::Point, fnd::Point>> mouseLeftUpPublisher;
    fnd::PassthroughSubject<fnd::Point> mouseRightUpPublisher;

    void startMonitoring() { isMonitoring_ = true; }
    void stopMonitoring() { isMonitoring_ = false; }
    bool isMonitoring() const { return isMonitoring_; }

private:
    std::shared_ptr<fnd::LogProtocol> logger_;
    bool isMonitoring_ = false;
};

}  // namespace mw

#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Reactive/Cancellable.h"
#include "Foundation/Reactive/CurrentValueSubject.h"
#include "Foundation/Reactive/PassthroughSubject.h"
#include "Marlowind/App/Coordinator/BaseCoordinatorProtocol.h"
#include "Marlowind/App/Windowing/Screen.h"
#include "Marlowind/Selection/MouseManager.h"

#include <functional>
#include <memory>

namespace mw {

// The free area being chosen, fed by the area frame panel. The area frame panel is 4 points
// larger than the area on every side. Placeholder shape: the frame and dragging closures and
// the monitoring switch; hover and click tracking come with the area selection.
//
// THREADING CONTRACT: main thread only.
class RecordAreaViewModel : public std::enable_shared_from_this<RecordAreaViewModel> {
public:
    static constexpr double kFrameMargin = 4.0;

    RecordAreaViewModel(Screen currentScreen, std::shared_ptr<MouseManager> mouseManager,
                        std::weak_ptr<BaseCoordinatorProtocol> coordinator,
                        fnd::MainLoop& mainLoop);

    fnd::CurrentValueSubject<fnd::Rect> currentFrame{fnd::Rect::zero()};
    fnd::Rect originalFrame = fnd::Rect::zero();
    Screen currentScreen;
    fnd::PassthroughSubject<bool> isHoveredPublisher;
    bool isHovered = false;
    fnd::CancellableSet cancellables;
    bool isMonitoring = false;
    bool isDragging = false;

    // Takes the panel frame; the area is that frame shrunk by the margin. Holds the model
    // weakly.
    std::function<void(const fnd::Rect&)> monitorFrameUpdateClosure();
    std::function<void(bool)> monitorDraggingClosure();

    void startMonitoring();
    void stopMonitoring();

    const std::shared_ptr<MouseManager>& mouseManager() const { return mouseManager_; }

private:
    std::shared_ptr<MouseManager> mouseManager_;
    std::weak_ptr<BaseCoordinatorProtocol> coordinator_;
    fnd::MainLoop& mainLoop_;
};

}  // namespace mw

#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Reactive/Cancellable.h"
#include "Foundation/Reactive/CurrentValueSubject.h"
#include "Foundation/Reactive/PassthroughSubject.h"
#include "Marlowind/App/Coordinator/BaseCoordinatorProtocol.h"
#include "Marlowind/App/Windowing/Screen.h"
#include "Marlowind/Selection/MouseManager.h"
#include "Marlowind/Selection/RecordAreaGeometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mw {

// The free area being chosen, fed by the area frame panel. The area frame panel is 4 points
// larger than the area on every side. Besides the panel's own reports the model shapes the
// area for the frame view: drags by a handle (smallest side, locked ratio), arrow keys, and an
// area dropped past its display's edge comes back inside it.
//
// THREADING CONTRACT: main thread only.
class RecordAreaViewModel : public std::enable_shared_from_this<RecordAreaViewModel> {
public:
    static constexpr double kFrameMargin = 4.0;
    // How far into the panel a press takes a handle instead of the inside.
    static constexpr double kHandleReach = 2 * kFrameMargin;
    // Arrow keys move the area by one point, with Shift by ten.
    static constexpr double kNudgeStep = 1.0;
    static constexpr double kLargeNudgeStep = 10.0;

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
    // The width-to-height ratio the user's resizing keeps; nil leaves the proportions free.
    std::optional<fnd::Size> aspectRatioLock;
    // Places the area frame panel around an area (the coordinator grows it by the margin).
    std::function<void(const fnd::Rect&)> setAreaClosure;
    // The displays as the window system knows them now (where a dropped area may land).
    std::function<std::vector<Screen>()> screensClosure;

    // Takes the panel frame; the area is that frame shrunk by the margin. Holds the model
    // weakly.
    std::function<void(const fnd::Rect&)> monitorFrameUpdateClosure();
    std::function<void(bool)> monitorDraggingClosure();

    void startMonitoring();
    void stopMonitoring();

    // The frame view's drag: a press on the handle, the pointer's offset from the press in
    // points (y upwards) at every move, the release. The area follows the pointer past the
    // display's edges while dragged and is put back inside its display on release.
    void beginDrag(AreaHandle handle);
    // A press on the dimming outside the area: dragging from there draws a new area.
    void beginDrawing(fnd::Point globalPoint);
    void drag(fnd::Point offsetFromPress);
    void endDrag();
    // Arrow keys: moves the area, kept inside its display.
    void nudge(double dx, double dy);
    // Escape: the area selection ends without a target.
    void cancel();

    const std::shared_ptr<MouseManager>& mouseManager() const { return mouseManager_; }

private:
    void setHovered(bool hovered);
    void place(const fnd::Rect& area);
    // The display holding most of a dropped area; the current one when none does.
    Screen dropScreen(const fnd::Rect& dropped) const;
    // The area as last shown, or as last reported where nothing was shown yet.
    fnd::Rect area() const;

    std::shared_ptr<MouseManager> mouseManager_;
    std::weak_ptr<BaseCoordinatorProtocol> coordinator_;
    fnd::MainLoop& mainLoop_;
    std::optional<AreaHandle> dragHandle_;
    // Where a new area's drawing started; set while one is drawn.
    std::optional<fnd::Point> drawingFrom_;
    fnd::Rect dragStart_ = fnd::Rect::zero();
    fnd::Rect dragArea_ = fnd::Rect::zero();
};

}  // namespace mw

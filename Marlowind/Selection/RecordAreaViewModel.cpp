/*
 * Keeps the free area in step with its frame panel and shapes it for the frame view. The panel's
 * frame reports set originalFrame and republish it through currentFrame, which is the only place
 * currentFrame is sent. Pointer moves and releases from the mouse manager drive the hover flag
 * between startMonitoring and stopMonitoring. A drag runs beginDrag or beginDrawing, then drag at
 * each move, then endDrag. Each step computes a rectangle with RecordAreaGeometry and hands it to
 * setAreaClosure, so the shown area changes once the panel reports its new frame.
 */
#include "Marlowind/Selection/RecordAreaViewModel.h"

#include <utility>

namespace mw {
namespace {

// A click inside the area confirms the hover only after the click's own events settled.
constexpr double kHoverConfirmationSeconds = 0.01;
// The selection flow's mode number of the area (its toggle ends a running area selection).
constexpr int kAreaMode = 2;

}  // namespace

RecordAreaViewModel::RecordAreaViewModel(Screen screen, std::shared_ptr<MouseManager> mouseManager,
                                         std::weak_ptr<BaseCoordinatorProtocol> coordinator,
                                         fnd::MainLoop& mainLoop)
    : currentScreen(std::move(screen)),
      mouseManager_(std::move(mouseManager)),
      coordinator_(std::move(coordinator)),
      mainLoop_(mainLoop) {}

std::function<void(const fnd::Rect&)> RecordAreaViewModel::monitorFrameUpdateClosure() {
    std::weak_ptr<RecordAreaViewModel> weak = weak_from_this();
    return [weak](const fnd::Rect& panelFrame) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        // A panel at (96, 96, 208, 108) gives the area (100, 100, 200, 100).
        self->originalFrame = panelFrame.insetBy(kFrameMargin, kFrameMargin);
        // The send is deferred to the main loop and reads originalFrame when it runs, so the
        // latest report wins. It happens only while monitoring and only when the shown area
        // differs.
        if (self->currentFrame.value() != self->originalFrame && self->isMonitoring) {
            self->mainLoop_.async([weak] {
                if (auto model = weak.lock()) {
                    model->currentFrame.send(model->originalFrame);
                }
            });
        }
    };
}

std::function<void(bool)> RecordAreaViewModel::monitorDraggingClosure() {
    std::weak_ptr<RecordAreaViewModel> weak = weak_from_this();
    return [weak](bool dragging) {
        if (auto self = weak.lock()) {
            // The panel's own dragging report overwrites the flag that drag() and endDrag() also
            // set.
            self->isDragging = dragging;
        }
    };
}

void RecordAreaViewModel::setHovered(bool hovered) {
    // Listeners hear only changes, never repeats.
    if (isHovered != hovered) {
        isHovered = hovered;
        isHoveredPublisher.send(hovered);
    }
}

void RecordAreaViewModel::startMonitoring() {
    isMonitoring = true;
    std::weak_ptr<RecordAreaViewModel> weak = weak_from_this();
    mouseManager_->mouseMovePublisher
        .sink([weak](const fnd::Point& point) {
            if (auto self = weak.lock()) {
                self->setHovered(self->currentFrame.value().contains(point));
            }
        })
        .store(cancellables);
    mouseManager_->mouseLeftUpPublisher
        .sink([weak](const std::pair<fnd::Point, fnd::Point>& click) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            // A release drops the hover at once. A release inside the area brings the hover back
            // after a short delay, so listeners see false then true.
            self->setHovered(false);
            if (!self->currentFrame.value().contains(click.second)) {
                return;
            }
            self->mainLoop_.asyncAfter(kHoverConfirmationSeconds, [weak] {
                if (auto model = weak.lock()) {
                    model->setHovered(true);
                }
            });
        })
        .store(cancellables);
    // The mouse manager starts only after both subscriptions exist, so its first events are
    // caught.
    mouseManager_->startMonitoring();
}

void RecordAreaViewModel::stopMonitoring() {
    isMonitoring = false;
    // Clearing the set drops both pointer subscriptions. The drag state is reset so an interrupted
    // drag cannot continue at the next move.
    cancellables.clear();
    mouseManager_->stopMonitoring();
    dragHandle_.reset();
    drawingFrom_.reset();
    isDragging = false;
}

fnd::Rect RecordAreaViewModel::area() const {
    const fnd::Rect shown = currentFrame.value();
    // The zero rect marks nothing shown yet, so the last panel report stands in for it.
    return shown == fnd::Rect::zero() ? originalFrame : shown;
}

void RecordAreaViewModel::place(const fnd::Rect& placed) {
    // Without a closure, drags and nudges compute areas that go nowhere.
    if (setAreaClosure) {
        setAreaClosure(placed);
    }
}

void RecordAreaViewModel::beginDrag(AreaHandle handle) {
    dragHandle_ = handle;
    // Every later offset is applied to this fixed start rather than accumulated, so moves never
    // drift.
    dragStart_ = area();
    dragArea_ = dragStart_;
}

void RecordAreaViewModel::beginDrawing(fnd::Point globalPoint) {
    beginDrag(AreaHandle::move);
    drawingFrom_ = globalPoint;
}

void RecordAreaViewModel::drag(fnd::Point offsetFromPress) {
    if (!dragHandle_) {
        return;
    }
    isDragging = true;
    if (drawingFrom_) {
        // Drawing ignores the handle. A press at (500, 300) with offset (-120, 40) spans x 380 to
        // 500 and y 300 to 340.
        dragArea_ = RecordAreaGeometry::spanning(*drawingFrom_, *drawingFrom_ + offsetFromPress);
        place(dragArea_);
        return;
    }
    dragArea_ =
        RecordAreaGeometry::dragged(*dragHandle_, dragStart_, offsetFromPress, aspectRatioLock);
    place(dragArea_);
}

void RecordAreaViewModel::endDrag() {
    // A release with no press before it changes nothing.
    if (!dragHandle_) {
        return;
    }
    dragHandle_.reset();
    drawingFrom_.reset();
    isDragging = false;
    // The display the area was dropped on takes it (the panel reports its display change
    // only once it has moved there).
    const fnd::Rect inside = RecordAreaGeometry::clamped(dragArea_, dropScreen(dragArea_).frame);
    // Only a drop past the display's edges moves the panel again.
    if (inside != dragArea_) {
        place(inside);
    }
}

Screen RecordAreaViewModel::dropScreen(const fnd::Rect& dropped) const {
    if (screensClosure) {
        // When no screens closure exists, or no display holds the area, the current display is
        // used.
        if (auto holding = Screen::holding(screensClosure(), dropped)) {
            return *holding;
        }
    }
    return currentScreen;
}

void RecordAreaViewModel::nudge(double dx, double dy) {
    const fnd::Rect from = area();
    // Nudges keep the area inside the current display, not the one under it.
    const fnd::Rect to = RecordAreaGeometry::nudged(from, dx, dy, currentScreen.frame);
    if (to != from) {
        place(to);
    }
}

void RecordAreaViewModel::cancel() {
    // Escape outside monitoring is ignored. Otherwise the coordinator is asked for the area mode,
    // which ends a running area selection, and a coordinator that is gone leaves everything as it
    // is.
    if (!isMonitoring) {
        return;
    }
    if (auto coordinator = coordinator_.lock()) {
        coordinator->selectRecordMode(kAreaMode);
    }
}

}  // namespace mw

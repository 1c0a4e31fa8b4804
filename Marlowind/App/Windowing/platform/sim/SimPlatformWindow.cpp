/*
 * A simulated window kept by a SimWindowSystem server, which owns screens, stacking, the key
 * window and the pointer. Every frame change goes through applyFrame, which reports a resize, then
 * moves child windows and reports the move, then reports a screen change. Visibility goes through
 * setVisibleByServer, which reorders the window on the server, carries its children along and
 * reports occlusion changes. The simulate methods play the user or the desktop and report to the
 * delegate the way a real backend would. Child windows hold a pointer to their parent, and the
 * parent holds a list of children.
 */
#include "Marlowind/App/Windowing/platform/sim/SimPlatformWindow.h"

#include "Marlowind/App/Windowing/platform/sim/SimWindowSystem.h"

#include <algorithm>
#include <utility>

namespace mw {

// Records the starting screen, so a later frame change that crosses to another display reports
// didChangeScreen.
SimPlatformWindow::SimPlatformWindow(SimWindowSystem& server, PlatformWindowStyle style)
    : server_(server), style_(std::move(style)) {
    if (const auto initial = server_.screenFor(frame_)) {
        lastScreenId_ = initial->id;
    }
}

// Unregisters from the server, so the server keeps no pointer to a destroyed window.
SimPlatformWindow::~SimPlatformWindow() {
    server_.forget(*this);
}

// Without a delegate the notification is dropped.
void SimPlatformWindow::notify(WindowNotificationName name, bool occlusionVisible) {
    if (delegate_) {
        delegate_->windowNotification(WindowNotification{name, occlusionVisible});
    }
}

// Setting a frame equal to the current one reports nothing.
void SimPlatformWindow::applyFrame(const fnd::Rect& frame) {
    const fnd::Rect old = frame_;
    frame_ = frame;
    // A resize is reported before the move that comes with it, as the desktop does for a live
    // resize from a left or bottom edge.
    if (frame.size != old.size) {
        notify(WindowNotificationName::didResize);
    }
    const fnd::Point delta = frame.origin - old.origin;
    // Children keep their offset: a parent moving from (0, 0) to (10, 5) moves a child at (100,
    // 100) to (110, 105), and each child reports its own move before the parent does.
    if (delta != fnd::Point::zero()) {
        for (SimPlatformWindow* child : children_) {
            child->applyFrame(child->frame_.offsetBy(delta.x, delta.y));
        }
        notify(WindowNotificationName::didMove);
    }
    // Checked last, so a screen change is always reported after the move that caused it.
    checkScreenChange();
}

void SimPlatformWindow::checkScreenChange() {
    const auto current = server_.screenFor(frame_);
    const std::optional<ScreenId> id =
        current ? std::optional<ScreenId>(current->id) : std::nullopt;
    // Leaving every screen also counts as a change, since the id becomes nullopt.
    if (id != lastScreenId_) {
        lastScreenId_ = id;
        notify(WindowNotificationName::didChangeScreen);
    }
}

// The display flag has no effect in the simulation.
void SimPlatformWindow::setFrame(const fnd::Rect& frame, bool /*display*/) {
    applyFrame(frame);
}

void SimPlatformWindow::setFrameOrigin(fnd::Point origin) {
    applyFrame(fnd::Rect(origin, frame_.size));
}

std::optional<Screen> SimPlatformWindow::screen() const {
    return server_.screenFor(frame_);
}

double SimPlatformWindow::backingScaleFactor() const {
    const auto current = screen();
    return current ? current->backingScaleFactor : 1.0;
}

// Shown windows are raised and hidden ones lowered; children follow the parent; occlusion is
// reported only when it actually changes.
void SimPlatformWindow::setVisibleByServer(bool visible) {
    visible_ = visible;
    if (visible) {
        server_.raise(*this);
    } else {
        server_.lower(*this);
    }
    for (SimPlatformWindow* child : children_) {
        child->setVisibleByServer(visible);
    }
    if (occlusionVisible_ != visible) {
        occlusionVisible_ = visible;
        notify(WindowNotificationName::didChangeOcclusionState, visible);
    }
}

void SimPlatformWindow::orderFrontRegardless() {
    setVisibleByServer(true);
}

void SimPlatformWindow::makeKeyAndOrderFront() {
    setVisibleByServer(true);
    // Made key after it is raised and shown.
    server_.makeKey(*this);
}

void SimPlatformWindow::orderOut() {
    setVisibleByServer(false);
}

void SimPlatformWindow::close() {
    // Hides first, then reports willClose.
    orderOut();
    notify(WindowNotificationName::willClose);
}

bool SimPlatformWindow::isKeyWindow() const {
    return server_.keyWindow() == this;
}

void SimPlatformWindow::addChildWindowBelow(PlatformWindow& child) {
    auto& simChild = SimWindowSystem::sim(child);
    // Detaches the child from any earlier parent, so it is listed by only one parent.
    if (simChild.parent_) {
        simChild.parent_->detachFrom(simChild);
    }
    simChild.parent_ = this;
    children_.push_back(&simChild);
    // Shows the child only when this window is visible; a child added to a hidden window keeps its
    // own visibility.
    if (visible_) {
        simChild.setVisibleByServer(true);
    }
}

void SimPlatformWindow::detachFrom(SimPlatformWindow& other) {
    // Removes every entry for `other`, and clears its parent only when that parent is this window.
    children_.erase(std::remove(children_.begin(), children_.end(), &other), children_.end());
    if (other.parent_ == this) {
        other.parent_ = nullptr;
    }
}

void SimPlatformWindow::setContentSize(fnd::Size size) {
    // Borderless content: the frame is the content.
    applyFrame(fnd::Rect(frame_.origin, size));
}

fnd::Size SimPlatformWindow::minSize() const {
    // The window's own minimum if set, otherwise the server's toolkit minimum.
    return minSize_.value_or(server_.toolkitMinimumSize());
}

void SimPlatformWindow::simulateMouseDown(fnd::Point location) {
    server_.setMouseLocation(location);
    lastDragLocation_ = location;
    if (delegate_) {
        delegate_->mouseEvent(MouseEvent{MouseEvent::Type::down, location});
    }
}

void SimPlatformWindow::simulateMouseDragged(fnd::Point location) {
    server_.setMouseLocation(location);
    // Moves only when the window is movable by its background and a down or drag came before: a
    // down at (10, 10) and a drag to (15, 12) shift the frame by (5, 2).
    if (style_.isMovableByWindowBackground && lastDragLocation_) {
        const fnd::Point delta = location - *lastDragLocation_;
        applyFrame(frame_.offsetBy(delta.x, delta.y));
    }
    lastDragLocation_ = location;
    if (delegate_) {
        delegate_->mouseEvent(MouseEvent{MouseEvent::Type::dragged, location});
    }
}

void SimPlatformWindow::simulateMouseUp(fnd::Point location) {
    server_.setMouseLocation(location);
    // Cleared, so a later drag without a new press does not move the window.
    lastDragLocation_.reset();
    if (delegate_) {
        delegate_->mouseEvent(MouseEvent{MouseEvent::Type::up, location});
    }
}

// Clamps the size but keeps the origin: with a minimum of 100x50, a request for 80x60 becomes
// 100x60.
void SimPlatformWindow::simulateUserSetFrame(const fnd::Rect& frame) {
    const fnd::Size minimum = minSize();
    fnd::Rect clamped = frame;
    clamped.size.width = std::max(frame.size.width, minimum.width);
    clamped.size.height = std::max(frame.size.height, minimum.height);
    applyFrame(clamped);
}

void SimPlatformWindow::simulateCloseButton() {
    // A delegate decides what the press means; without one the window closes itself.
    if (delegate_) {
        delegate_->closeButtonPressed();
    } else {
        close();
    }
}

// Unlike setVisibleByServer, it reports even when the state has not changed, and it leaves
// visible_ untouched.
void SimPlatformWindow::simulateOcclusion(bool visible) {
    occlusionVisible_ = visible;
    notify(WindowNotificationName::didChangeOcclusionState, visible);
}

void SimPlatformWindow::simulateResignMain() {
    notify(WindowNotificationName::didResignMain);
}

void SimPlatformWindow::simulateMiniaturize(bool miniaturized) {
    notify(miniaturized ? WindowNotificationName::didMiniaturize
                        : WindowNotificationName::didDeminiaturize);
}

void SimPlatformWindow::simulateFullScreen(bool fullScreen) {
    notify(fullScreen ? WindowNotificationName::didEnterFullScreen
                      : WindowNotificationName::didExitFullScreen);
}

}  // namespace mw

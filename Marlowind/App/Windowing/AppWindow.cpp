/*
 * Wraps one platform window made by the window system: frame, ordering and size calls are
 * forwarded to it, and the wrapper is registered as its delegate. Platform notifications update
 * the content view's bounds and the subclass hooks, then go out to subscribers. Placement helpers
 * position the window on a screen's visible frame, with y growing upward from its lower edge. The
 * remove hook reaches the window through a weak pointer, so it works only when the window is owned
 * by a shared_ptr.
 */
#include "Marlowind/App/Windowing/AppWindow.h"

#include <algorithm>
#include <utility>

namespace mw {
namespace {

// The bottom edge of a window placed at the bottom centre, in global points: above the Dock
// of the primary display.
constexpr double kBottomCentreY = 64.0;
// Between a window placed clear of a target and the target's edge.
constexpr double kClearanceGap = 12.0;

}  // namespace

AppWindow::AppWindow(WindowSystem& windowSystem, fnd::MainLoop& mainLoop, WindowStyle style)
    : windowSystem_(windowSystem),
      mainLoop_(mainLoop),
      style_(std::move(style)),
      platform_(windowSystem.makeWindow(style_.platformStyle())) {
    platform_->setCanHide(true);
    if (style_.minimalSize.width != 0 || style_.minimalSize.height != 0) {
        // Live resizing must respect the window's own minimum too.
        platform_->setMinSize(style_.minimalSize);
    }
    platform_->setDelegate(this);
}

AppWindow::~AppWindow() {
    // Without this the platform window could still call into a destroyed wrapper.
    platform_->setDelegate(nullptr);
}

fnd::Rect AppWindow::frame() {
    return platform_->frame();
}

void AppWindow::setFrame(const fnd::Rect& frame, bool display) {
    platform_->setFrame(frame, display);
}

void AppWindow::setFrameOrigin(fnd::Point origin) {
    platform_->setFrameOrigin(origin);
}

std::optional<Screen> AppWindow::screen() const {
    return platform_->screen();
}

void AppWindow::orderFrontRegardless() {
    platform_->orderFrontRegardless();
}

void AppWindow::makeKeyAndOrderFront() {
    platform_->makeKeyAndOrderFront();
}

void AppWindow::orderOut() {
    platform_->orderOut();
}

void AppWindow::close() {
    platform_->close();
    // The close observer runs after the platform window has closed.
    if (style_.monitorWindowCloseClosure) {
        style_.monitorWindowCloseClosure();
    }
}

bool AppWindow::isVisible() const {
    return platform_->isVisible();
}

bool AppWindow::isKeyWindow() const {
    return platform_->isKeyWindow();
}

fnd::Size AppWindow::minSize() const {
    // A style minimum with either dimension nonzero overrides whatever the platform reports.
    if (style_.minimalSize.width != 0 || style_.minimalSize.height != 0) {
        return style_.minimalSize;
    }
    return platform_->minSize();
}

void AppWindow::setMinSize(fnd::Size size) {
    platform_->setMinSize(size);
}

bool AppWindow::canHide() const {
    return platform_->canHide();
}

void AppWindow::setCanHide(bool canHide) {
    platform_->setCanHide(canHide);
}

void AppWindow::setContentView(std::shared_ptr<AlwaysTopPanelHostingView> view) {
    contentView_ = std::move(view);
    platform_->setContentView(contentView_.get());
    if (contentView_) {
        contentView_->setBounds(fnd::Rect(fnd::Point::zero(), platform_->frame().size));
        // If the window is not owned by a shared_ptr, the weak pointer is empty and the hook does
        // nothing.
        std::weak_ptr<AppWindow> weakSelf = weak_from_this();
        contentView_->setRemoveFromSuperviewHook([weakSelf] {
            if (auto self = weakSelf.lock()) {
                self->platform_->setContentView(nullptr);
                self->contentView_.reset();
            }
        });
    }
}

void AppWindow::addChildWindowBelow(AppWindow& child) {
    platform_->addChildWindowBelow(child.platformWindow());
}

void AppWindow::setContentSize(fnd::Size size) {
    platform_->setContentSize(size);
}

void AppWindow::setAspectRatio(fnd::Size ratio) {
    platform_->setAspectRatio(ratio);
}

void AppWindow::setResizeIncrements(fnd::Size increments) {
    platform_->setResizeIncrements(increments);
}

void AppWindow::setNeedsDisplay() {
    if (contentView_) {
        contentView_->setNeedsDisplay(true);
    }
    platform_->setNeedsDisplay();
}

void AppWindow::clearDelegate() {
    platform_->setDelegate(nullptr);
}

void AppWindow::placeAtBottomCentre(const std::optional<Screen>& on) {
    const std::optional<Screen> target = on ? on : screen();
    if (!target) {
        return;
    }
    const fnd::Rect visible = target->visibleFrame;
    // A visible frame starting at x 0 and 1440 wide, with a 600-wide window, gives x = 420; y is
    // the fixed 64 on every screen.
    const double x = visible.minX() + (visible.width() - frame().width()) * 0.5;
    setFrameOrigin(fnd::Point{x, kBottomCentreY});
}

void AppWindow::placeClearOf(const fnd::Rect& target, const std::optional<Screen>& on) {
    placeAtBottomCentre(on);
    const std::optional<Screen> display = on ? on : screen();
    // A window already clear of the target keeps its bottom-centre place.
    if (!display || !frame().intersects(target)) {
        return;
    }
    const fnd::Rect visible = display->visibleFrame;
    const fnd::Size size = frame().size;
    // A window wider than the visible frame stays bottom-centred over the target.
    if (size.width > visible.width()) {
        return;
    }
    const double x =
        std::clamp(target.midX() - size.width * 0.5, visible.minX(), visible.maxX() - size.width);
    // A target whose lower edge is at y 300, with a 200-high window, gives 300 - 12 - 200 = 88,
    // which is used if it lies on the visible frame.
    const double below = target.minY() - kClearanceGap - size.height;
    if (below >= visible.minY()) {
        setFrameOrigin(fnd::Point{x, below});
        return;
    }
    const double above = target.maxY() + kClearanceGap;
    // If the window fits neither below nor above, it stays at the bottom centre.
    if (above + size.height <= visible.maxY()) {
        setFrameOrigin(fnd::Point{x, above});
    }
}

void AppWindow::keepInsideVisibleFrame() {
    const std::optional<Screen> own = screen();
    if (!own) {
        return;
    }
    // A window even partly outside its screen's visible frame is moved back to the bottom centre.
    if (!own->visibleFrame.contains(frame())) {
        placeAtBottomCentre(std::nullopt);
    }
}

void AppWindow::centre(const std::optional<Screen>& on) {
    std::optional<Screen> target = on ? on : screen();
    if (!target) {
        target = windowSystem_.mainScreen();
    }
    if (!target) {
        return;
    }
    const fnd::Rect f = target->frame;
    const fnd::Rect v = target->visibleFrame;
    const fnd::Rect w = frame();
    // Vertically centred on the display itself, then raised by a third of what the panels take
    // away. (Measuring from the primary display's height instead would push the window off a
    // secondary display whose height differs.)
    const double x = f.minX() + f.width() * 0.5 - w.width() * 0.5;
    // On a 1920x1080 display whose visible frame is 1050 high, an 800x600 window gets x = 560 and
    // y = 540 - 300 + 10 = 250.
    const double y =
        f.minY() + f.height() * 0.5 - w.height() * 0.5 + (f.height() - v.height()) / 3.0;
    setFrameOrigin(fnd::Point{x, y});
}

void AppWindow::windowNotification(const WindowNotification& notification) {
    switch (notification.name) {
        case WindowNotificationName::didMove:
            windowDidMove();
            break;
        case WindowNotificationName::didResize:
            if (contentView_) {
                // Bounds are updated before `windowDidResize`, so the hook sees the new content
                // size.
                contentView_->setBounds(fnd::Rect(fnd::Point::zero(), platform_->frame().size));
            }
            windowDidResize();
            break;
        case WindowNotificationName::didChangeScreen:
            windowDidChangeScreen();
            break;
        case WindowNotificationName::didResignMain:
            windowDidResignMain();
            break;
        default:
            break;
    }
    // Every notification reaches subscribers, including those with no case above.
    notifications_.send(notification);
}

void AppWindow::closeButtonPressed() {
    close();
}

void AppWindow::mouseEvent(const MouseEvent& event) {
    handleMouseEvent(event);
}

void AppWindow::windowDidResignMain() {
    // A force-top window that loses main status takes key status back and comes to the front.
    if (style_.isForceTop) {
        makeKeyAndOrderFront();
    }
}

}  // namespace mw

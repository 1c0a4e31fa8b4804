#include "Marlowind/App/Windowing/platform/qt/QtPlatformWindow.h"

#include "Marlowind/App/Windowing/AlwaysTopPanelHostingView.h"
#include "Marlowind/App/Windowing/platform/qt/QtViewRegistry.h"
#include "Marlowind/App/Windowing/platform/qt/QtWindowSystem.h"

#include <QGuiApplication>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace mw {

namespace {

fnd::Point offset(fnd::Point point, fnd::Point by) {
    return fnd::Point{point.x - by.x, point.y - by.y};
}

}  // namespace

QtPlatformWindow::QtPlatformWindow(QtWindowSystem& system, PlatformWindowStyle style)
    : system_(system), style_(std::move(style)) {
    host_ = std::make_unique<QtHostWidget>(*this, windowFlags());
    if (!style_.identifier.empty()) {
        host_->setObjectName(QString::fromStdString(style_.identifier));
    }
    host_->setWindowTitle(QGuiApplication::applicationDisplayName());
    // Panels appear without taking the focus from the window being recorded.
    host_->setAttribute(Qt::WA_ShowWithoutActivating,
                        style_.isPanel && style_.isNonactivatingPanel);
    // Without a compositor a translucent window would show garbage: opaque, same layout.
    if (style_.isTransparent && !style_.isTitled && system_.hasCompositor()) {
        host_->setAttribute(Qt::WA_TranslucentBackground);
    }
    auto* layout = new QVBoxLayout(host_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The frame decides the size, not the content's minimum (an 8 × 8 area frame is valid).
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    host_->winId();  // the native window exists from now on, for the desktop hints
    applyDesktopHints(false);
}

QtPlatformWindow::~QtPlatformWindow() {
    if (parent_ != nullptr) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    for (QtPlatformWindow* child : children_) {
        child->parent_ = nullptr;
    }
    system_.forget(*this);
}

Qt::WindowFlags QtPlatformWindow::windowFlags() const {
    Qt::WindowFlags flags;
    if (style_.isPanel) {
        flags = Qt::Tool | Qt::FramelessWindowHint;
    } else if (style_.isTitled) {
        flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (style_.isClosable) {
            flags |= Qt::WindowCloseButtonHint;
        }
    } else {
        flags = Qt::Window | Qt::FramelessWindowHint;
    }
    if (style_.level > 0) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    if (style_.ignoresMouseEvents) {
        // Qt gives such a window an empty input region (XShape). The window manager would
        // wrap it in a frame that still takes the clicks, so it stays unmanaged; the window
        // system keeps it stacked by level itself.
        flags |= Qt::WindowTransparentForInput | Qt::X11BypassWindowManagerHint;
    }
    return flags;
}

void QtPlatformWindow::applyDesktopHints(bool mapped) {
    X11Desktop* x11 = system_.x11();
    // An unmanaged window is on every desktop and in no taskbar anyway.
    if (x11 == nullptr || isUnmanaged()) {
        return;
    }
    const auto window = static_cast<xcb_window_t>(host_->winId());
    const bool skipTaskbar = style_.isPanel || !system_.showsTaskbarEntries();
    x11->setWindowState(window, "_NET_WM_STATE_SKIP_TASKBAR", skipTaskbar, mapped);
    x11->setWindowState(window, "_NET_WM_STATE_SKIP_PAGER", style_.isPanel, mapped);
    if (style_.canJoinAllSpaces) {
        x11->setWindowState(window, "_NET_WM_STATE_STICKY", true, mapped);
        x11->setOnAllDesktops(window, mapped);
    }
}

void QtPlatformWindow::applyTaskbarEntry() {
    applyDesktopHints(host_->isVisible());
}

// MARK: - Frame

void QtPlatformWindow::setFrame(const fnd::Rect& frame, bool display) {
    applyFrame(frame);
    if (display) {
        host_->update();
    }
}

void QtPlatformWindow::setFrameOrigin(fnd::Point origin) {
    applyFrame(fnd::Rect(origin, frame_.size));
}

void QtPlatformWindow::setContentSize(fnd::Size size) {
    // Borderless content: the frame is the content; the origin (bottom-left) stays.
    applyFrame(fnd::Rect(frame_.origin, size));
}

void QtPlatformWindow::applyFrame(const fnd::Rect& frame) {
    const fnd::Rect previous = frame_;
    frame_ = frame;
    applyingFrame_ = true;
    host_->setGeometry(system_.coordinates().toQt(frame));
    applyingFrame_ = false;
    // Children keep their place relative to this window.
    const double dx = frame.origin.x - previous.origin.x;
    const double dy = frame.origin.y - previous.origin.y;
    if (dx != 0.0 || dy != 0.0) {
        for (QtPlatformWindow* child : children_) {
            child->applyFrame(child->frame_.offsetBy(dx, dy));
        }
    }
    notifyFrameChange(previous);
}

void QtPlatformWindow::notifyFrameChange(const fnd::Rect& previous) {
    if (frame_.origin != previous.origin) {
        notify(WindowNotificationName::didMove);
    }
    if (frame_.size != previous.size) {
        notify(WindowNotificationName::didResize);
    }
    const auto current = screen();
    const std::optional<ScreenId> currentId =
        current ? std::optional<ScreenId>(current->id) : std::nullopt;
    if (currentId != lastScreenId_) {
        lastScreenId_ = currentId;
        notify(WindowNotificationName::didChangeScreen);
    }
}

void QtPlatformWindow::hostGeometryChanged() {
    // The program's own moves are reported by applyFrame; this is the window manager's or the
    // user's doing (only a shown window has a say).
    if (applyingFrame_ || !host_->isVisible()) {
        return;
    }
    const fnd::Rect actual = system_.coordinates().toGlobal(host_->geometry());
    if (actual == frame_) {
        return;
    }
    const fnd::Rect previous = frame_;
    frame_ = actual;
    notifyFrameChange(previous);
}

std::optional<Screen> QtPlatformWindow::screen() const {
    return system_.screenFor(frame_);
}

double QtPlatformWindow::backingScaleFactor() const {
    const auto current = screen();
    return current ? current->backingScaleFactor : host_->devicePixelRatioF();
}

// MARK: - Ordering

void QtPlatformWindow::show(bool activate) {
    if (!host_->isVisible()) {
        // The window manager drops _NET_WM_STATE when a window is withdrawn: set it again.
        applyDesktopHints(false);
        host_->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
        host_->setGeometry(system_.coordinates().toQt(frame_));
        host_->show();
        // And asked again once mapped: the window manager handles these after the map
        // request, whatever it made of the properties while managing the window.
        applyDesktopHints(true);
    }
    host_->raise();
    if (activate) {
        host_->activateWindow();
    }
    system_.windowRaised(*this);
    for (QtPlatformWindow* child : children_) {
        if (child->isVisible()) {
            if (X11Desktop* x11 = system_.x11()) {
                x11->stackBelow(static_cast<xcb_window_t>(child->host_->winId()),
                                static_cast<xcb_window_t>(host_->winId()));
            }
        }
    }
}

void QtPlatformWindow::showWithoutActivating() {
    show(false);
}

void QtPlatformWindow::orderFrontRegardless() {
    show(false);
}

void QtPlatformWindow::makeKeyAndOrderFront() {
    show(true);
}

void QtPlatformWindow::orderOut() {
    for (QtPlatformWindow* child : children_) {
        child->orderOut();
    }
    host_->hide();
}

void QtPlatformWindow::close() {
    orderOut();
    notify(WindowNotificationName::willClose);
}

bool QtPlatformWindow::isVisible() const {
    return host_->isVisible();
}

bool QtPlatformWindow::isKeyWindow() const {
    return host_->isActiveWindow();
}

void QtPlatformWindow::addChildWindowBelow(PlatformWindow& child) {
    auto& qtChild = static_cast<QtPlatformWindow&>(child);
    if (qtChild.parent_ == this) {
        return;
    }
    if (qtChild.parent_ != nullptr) {
        auto& siblings = qtChild.parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &qtChild), siblings.end());
    }
    qtChild.parent_ = this;
    children_.push_back(&qtChild);
}

// MARK: - Sizes

void QtPlatformWindow::setAspectRatio(fnd::Size ratio) {
    // Live resizing of these windows is the content's own drag handling, which reads the
    // ratio from its model; the window manager is not asked.
    (void)ratio;
}

void QtPlatformWindow::setResizeIncrements(fnd::Size increments) {
    host_->setSizeIncrement(static_cast<int>(std::lround(increments.width)),
                            static_cast<int>(std::lround(increments.height)));
}

fnd::Size QtPlatformWindow::minSize() const {
    if (minSize_) {
        return *minSize_;
    }
    const QSize toolkit = host_->minimumSize();
    return fnd::Size{static_cast<double>(toolkit.width()), static_cast<double>(toolkit.height())};
}

void QtPlatformWindow::setMinSize(fnd::Size size) {
    minSize_ = size;
    if (style_.isResizable) {
        host_->setMinimumSize(static_cast<int>(std::lround(size.width)),
                              static_cast<int>(std::lround(size.height)));
    }
}

// MARK: - Content

void QtPlatformWindow::setContentView(AlwaysTopPanelHostingView* view) {
    if (content_ != nullptr) {
        delete content_;
        content_ = nullptr;
    }
    if (view == nullptr) {
        return;
    }
    std::unique_ptr<QWidget> made = system_.views().make(view->viewName(), view->viewModel());
    if (!made) {
        return;
    }
    content_ = made.release();
    host_->layout()->addWidget(content_);
    if (!content_->windowTitle().isEmpty()) {
        host_->setWindowTitle(content_->windowTitle());
    }
    // Screen readers (and the GUI tests) know a window by its accessible name: the content's
    // title, or for a panel without one the name its content gives itself.
    const QString name =
        !content_->windowTitle().isEmpty() ? content_->windowTitle() : content_->accessibleName();
    if (!name.isEmpty()) {
        host_->setAccessibleName(name);
    }
    // A window without a size takes its content's.
    if (frame_.size == fnd::Size::zero()) {
        // The preferred size within the content's own limits (a fixed width, say), and the
        // height its wrapped text needs at that width.
        QSize hint = content_->sizeHint()
                         .expandedTo(content_->minimumSizeHint())
                         .expandedTo(content_->minimumSize())
                         .boundedTo(content_->maximumSize());
        if (content_->hasHeightForWidth()) {
            hint.setHeight(std::max(hint.height(), content_->heightForWidth(hint.width())));
        }
        if (hint.isValid() && !hint.isEmpty()) {
            applyFrame(fnd::Rect(frame_.origin, fnd::Size{static_cast<double>(hint.width()),
                                                          static_cast<double>(hint.height())}));
        }
    }
}

void QtPlatformWindow::setNeedsDisplay() {
    host_->update();
}

// MARK: - The user's actions

void QtPlatformWindow::hostCloseButtonPressed() {
    if (delegate_ != nullptr) {
        delegate_->closeButtonPressed();
    } else {
        close();
    }
}

void QtPlatformWindow::hostMouse(MouseAction action, QPointF globalPosition) {
    const fnd::Point location = system_.coordinates().toGlobal(globalPosition);
    MouseEvent event;
    event.locationInScreen = location;
    switch (action) {
        case MouseAction::down:
            event.type = MouseEvent::Type::down;
            if (style_.isMovableByWindowBackground) {
                grabOffset_ = offset(location, frame_.origin);
            }
            break;
        case MouseAction::dragged:
            event.type = MouseEvent::Type::dragged;
            if (grabOffset_) {
                applyFrame(fnd::Rect(offset(location, *grabOffset_), frame_.size));
            }
            break;
        case MouseAction::up:
            event.type = MouseEvent::Type::up;
            grabOffset_.reset();
            break;
    }
    if (delegate_ != nullptr) {
        delegate_->mouseEvent(event);
    }
}

void QtPlatformWindow::hostActivationChanged() {
    const bool active = host_->isActiveWindow();
    if (wasActive_ && !active) {
        notify(WindowNotificationName::didResignMain);
    }
    wasActive_ = active;
}

void QtPlatformWindow::hostMinimizedChanged(bool minimized) {
    notify(minimized ? WindowNotificationName::didMiniaturize
                     : WindowNotificationName::didDeminiaturize);
}

void QtPlatformWindow::hostExposureChanged(bool visible) {
    notify(WindowNotificationName::didChangeOcclusionState, visible);
}

void QtPlatformWindow::notify(WindowNotificationName name, bool occlusionVisible) {
    if (delegate_ != nullptr) {
        delegate_->windowNotification(WindowNotification{name, occlusionVisible});
    }
}

}  // namespace mw

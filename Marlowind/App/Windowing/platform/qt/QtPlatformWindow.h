#pragma once

#include "Marlowind/App/Windowing/PlatformWindow.h"
#include "Marlowind/App/Windowing/PlatformWindowDelegate.h"
#include "Marlowind/App/Windowing/PlatformWindowStyle.h"
#include "Marlowind/App/Windowing/platform/qt/QtHostWidget.h"

#include <memory>
#include <optional>
#include <vector>

namespace mw {

class QtWindowSystem;

// One window or panel on Qt Widgets. The style picks the Qt window: titled windows are
// ordinary decorated windows with a close button; panels are frameless tool windows
// (Qt::Tool | FramelessWindowHint) without a taskbar entry that do not take the focus when
// shown; levels above 0 stay on top; translucent where a compositor runs (else opaque with
// the same layout); click-through styles get an empty input region (XShape); every window is
// on all virtual desktops when the style asks (_NET_WM_STATE_STICKY). The frame is the
// content area, in global points; the window takes the size of its content when it has none.
//
// THREADING CONTRACT: GUI thread only. The delegate is called synchronously from setFrame and
// friends, and from Qt's event handling for the user's actions.
class QtPlatformWindow final : public PlatformWindow, public QtHostWidgetListener {
public:
    QtPlatformWindow(QtWindowSystem& system, PlatformWindowStyle style);
    ~QtPlatformWindow() override;

    // PlatformWindow.
    void setDelegate(PlatformWindowDelegate* delegate) override { delegate_ = delegate; }
    fnd::Rect frame() const override { return frame_; }
    void setFrame(const fnd::Rect& frame, bool display) override;
    void setFrameOrigin(fnd::Point origin) override;
    std::optional<Screen> screen() const override;
    double backingScaleFactor() const override;
    void orderFrontRegardless() override;
    void makeKeyAndOrderFront() override;
    void orderOut() override;
    void close() override;
    bool isVisible() const override;
    bool isKeyWindow() const override;
    void addChildWindowBelow(PlatformWindow& child) override;
    void setContentSize(fnd::Size size) override;
    void setAspectRatio(fnd::Size ratio) override;
    void setResizeIncrements(fnd::Size increments) override;
    fnd::Size minSize() const override;
    void setMinSize(fnd::Size size) override;
    bool canHide() const override { return canHide_; }
    void setCanHide(bool canHide) override { canHide_ = canHide; }
    void setContentView(AlwaysTopPanelHostingView* view) override;
    void setNeedsDisplay() override;

    // For the window system and tests.
    const PlatformWindowStyle& style() const { return style_; }
    int level() const { return style_.level; }
    QWidget& widget() const { return *host_; }
    // Click-through windows bypass the window manager (see windowFlags()).
    bool isUnmanaged() const { return style_.ignoresMouseEvents; }
    // The content widget built for the hosting view, if any.
    QWidget* contentWidget() const { return content_; }
    // Re-applies the taskbar entry after the activation policy changed.
    void applyTaskbarEntry();
    // Shown again after the application was unhidden, without activating it.
    void showWithoutActivating();

    // QtHostWidgetListener (the host widget's events).
    void hostGeometryChanged() override;
    void hostCloseButtonPressed() override;
    void hostMouse(MouseAction action, QPointF globalPosition) override;
    void hostActivationChanged() override;
    void hostMinimizedChanged(bool minimized) override;
    void hostExposureChanged(bool visible) override;

private:
    Qt::WindowFlags windowFlags() const;
    void show(bool activate);
    void applyDesktopHints(bool mapped);
    // Moves the widget to frame_ and tells the delegate what changed.
    void applyFrame(const fnd::Rect& frame);
    void notify(WindowNotificationName name, bool occlusionVisible = true);
    void notifyFrameChange(const fnd::Rect& previous);

    QtWindowSystem& system_;
    PlatformWindowStyle style_;
    std::unique_ptr<QtHostWidget> host_;
    QWidget* content_ = nullptr;
    PlatformWindowDelegate* delegate_ = nullptr;
    fnd::Rect frame_ = fnd::Rect::zero();
    std::optional<ScreenId> lastScreenId_;
    std::optional<fnd::Size> minSize_;
    bool canHide_ = true;
    bool wasActive_ = false;
    // Set while the program moves the widget, so Qt's echo is not reported twice.
    bool applyingFrame_ = false;
    // Where the pointer grabbed a window movable by its background: offset from the frame's
    // origin, in global points.
    std::optional<fnd::Point> grabOffset_;
    QtPlatformWindow* parent_ = nullptr;
    std::vector<QtPlatformWindow*> children_;
};

}  // namespace mw

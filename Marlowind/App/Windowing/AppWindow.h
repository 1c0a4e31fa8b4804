#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Reactive/PassthroughSubject.h"
#include "Marlowind/App/Windowing/AlwaysTopPanelHostingView.h"
#include "Marlowind/App/Windowing/PlatformWindow.h"
#include "Marlowind/App/Windowing/PlatformWindowDelegate.h"
#include "Marlowind/App/Windowing/WindowStyle.h"
#include "Marlowind/App/Windowing/WindowSystem.h"

#include <memory>
#include <optional>

namespace mw {

// The application's window over one platform window: what CustomisableWindow and
// CustomisablePanel share (the style's flags and closures, closing, the minimum size rule,
// staying on top) and the positioning operations the coordinator applies to every window.
// Windows are made once and never released; closing only orders them out.
//
// Created through the subclasses' make(), always owned by a shared_ptr: delayed work holds the
// window weakly.
//
// THREADING CONTRACT: main thread only.
class AppWindow : public PlatformWindowDelegate, public std::enable_shared_from_this<AppWindow> {
public:
    ~AppWindow() override;
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    const WindowStyle& style() const { return style_; }
    UIConstants::Window identifier() const { return style_.window; }
    PlatformWindow& platformWindow() const { return *platform_; }

    // Reading the frame may report it to the frame closure (see the subclasses).
    virtual fnd::Rect frame();
    void setFrame(const fnd::Rect& frame, bool display);
    void setFrameOrigin(fnd::Point origin);
    std::optional<Screen> screen() const;

    void orderFrontRegardless();
    void makeKeyAndOrderFront();
    void orderOut();
    // The platform close (off the screen, willClose), then the close closure.
    virtual void close();
    bool isVisible() const;
    bool isKeyWindow() const;

    bool canBecomeKey() const { return true; }
    bool canBecomeMain() const { return true; }
    bool acceptsFirstResponder() const { return true; }
    bool isReleasedWhenClosed() const { return false; }
    bool isForceTop() const { return style_.isForceTop; }
    void setForceTop(bool forceTop) { style_.isForceTop = forceTop; }

    // `minimalSize` when either of its dimensions is not zero, else the toolkit's own minimum.
    fnd::Size minSize() const;
    // Passed to the window system; `minimalSize` stays as it is.
    void setMinSize(fnd::Size size);
    bool canHide() const;
    void setCanHide(bool canHide);

    void setContentView(std::shared_ptr<AlwaysTopPanelHostingView> view);
    const std::shared_ptr<AlwaysTopPanelHostingView>& contentView() const { return contentView_; }
    void addChildWindowBelow(AppWindow& child);
    void setContentSize(fnd::Size size);
    void setAspectRatio(fnd::Size ratio);
    void setResizeIncrements(fnd::Size increments);
    void setNeedsDisplay();
    void clearDelegate();

    // Positioning (global points).
    // Bottom edge at y = 64, centred horizontally in the visible frame of `on` (else the
    // window's own display); nothing without a display.
    void placeAtBottomCentre(const std::optional<Screen>& on);
    // At the bottom centre unless the window would cover `target` there: then just below the
    // target, else just above it, centred on it, when the visible frame has the room; at the
    // bottom centre when it has none (a whole display, say).
    void placeClearOf(const fnd::Rect& target, const std::optional<Screen>& on);
    // Back to the bottom centre when the window is not wholly inside its display's visible
    // frame; nothing without a display.
    void keepInsideVisibleFrame();
    // Centred on `on` (else the window's display, else the main display), raised by a third of
    // the height the desktop's panels take from that display.
    void centre(const std::optional<Screen>& on);

    // Every notification of the platform window, for observers such as WindowStateObserver.
    fnd::Publisher<WindowNotification> notifications() const { return notifications_.publisher(); }

    // PlatformWindowDelegate.
    void windowNotification(const WindowNotification& notification) override;
    void closeButtonPressed() override;
    void mouseEvent(const MouseEvent& event) override;

protected:
    AppWindow(WindowSystem& windowSystem, fnd::MainLoop& mainLoop, WindowStyle style);

    fnd::Rect platformFrame() const { return platform_->frame(); }
    WindowSystem& windowSystem() const { return windowSystem_; }
    fnd::MainLoop& mainLoop() const { return mainLoop_; }

    virtual void windowDidMove() {}
    // The toolkit reads the frame while it lays out a resized window.
    virtual void windowDidResize() { frame(); }
    virtual void windowDidChangeScreen() {}
    virtual void handleMouseEvent(const MouseEvent&) {}

private:
    void windowDidResignMain();

    WindowSystem& windowSystem_;
    fnd::MainLoop& mainLoop_;
    WindowStyle style_;
    std::unique_ptr<PlatformWindow> platform_;
    std::shared_ptr<AlwaysTopPanelHostingView> contentView_;
    fnd::PassthroughSubject<WindowNotification> notifications_;
};

}  // namespace mw

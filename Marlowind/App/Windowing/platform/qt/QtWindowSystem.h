#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Reactive/PassthroughSubject.h"
#include "Marlowind/App/Windowing/WindowSystem.h"
#include "Marlowind/App/Windowing/platform/qt/QtCoordinates.h"
#include "Marlowind/App/Windowing/platform/qt/X11Desktop.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QScreen;

namespace mw {

class QtPlatformWindow;
class QtViewRegistry;

// The window system of the tray application: Qt Widgets over xcb, with EWMH for what Qt does
// not reach. Displays come from QScreen (the primary first; ids stay stable for the run);
// the pointer from QCursor; windows are QtPlatformWindows whose content is built by the view
// registry. Levels: a window above level 0 stays above normal windows (_NET_WM_STATE_ABOVE),
// and among the application's own windows a higher level is always stacked higher. The
// activation policy decides whether titled windows get a taskbar entry (panels never do).
// Other applications are the owners (_NET_WM_PID) of the desktop's managed windows.
//
// Requires a QApplication; the main loop and the view registry must outlive it.
//
// THREADING CONTRACT: GUI thread only. Screen-parameter and application notifications are
// delivered from main-loop tasks, never from inside the call that caused them.
class QtWindowSystem final : public WindowSystem {
public:
    QtWindowSystem(fnd::MainLoop& mainLoop, const QtViewRegistry& views);
    ~QtWindowSystem() override;
    QtWindowSystem(const QtWindowSystem&) = delete;
    QtWindowSystem& operator=(const QtWindowSystem&) = delete;

    // WindowSystem.
    std::vector<Screen> screens() const override;
    std::optional<Screen> mainScreen() const override;
    fnd::Publisher<ScreenParametersChange> screenParametersPublisher() const override {
        return screenParameters_.publisher();
    }
    fnd::Point mouseLocation() const override;
    std::unique_ptr<PlatformWindow> makeWindow(const PlatformWindowStyle& style) override;
    std::vector<PlatformWindow*> windows() const override;
    bool isActive() const override;
    void activate(bool ignoringOtherApps) override;
    ActivationPolicy activationPolicy() const override { return policy_; }
    bool setActivationPolicy(ActivationPolicy policy) override;
    bool isHidden() const override { return hidden_; }
    void hide() override;
    void unhideWithoutActivation() override;
    fnd::Publisher<ApplicationNotification> applicationNotifications() const override {
        return applicationNotifications_.publisher();
    }
    ProcessId processIdentifier() const override;
    std::optional<RunningApplication> frontmostApplication() const override;
    bool activateApplication(ProcessId processIdentifier,
                             ApplicationActivationOptions options) override;

    // Used by QtPlatformWindow.
    QtCoordinates coordinates() const;
    // The display holding the largest part of `frame` (global points).
    std::optional<Screen> screenFor(const fnd::Rect& frame) const;
    const QtViewRegistry& views() const { return views_; }
    X11Desktop* x11() { return x11_ ? &*x11_ : nullptr; }
    bool hasCompositor();
    // Restacks the visible windows after `window` was raised: higher levels stay on top.
    void windowRaised(QtPlatformWindow& window);
    void forget(QtPlatformWindow& window);
    // Where the application shows a taskbar entry for titled windows.
    bool showsTaskbarEntries() const { return policy_ == ActivationPolicy::regular; }

private:
    // Stacks the unmanaged (click-through) windows by level among the managed ones.
    void restackUnmanaged();
    Screen screenFrom(const QScreen& qtScreen) const;
    void watchScreen(QScreen* screen);
    void postScreenChange();
    void post(ApplicationNotification notification);

    fnd::MainLoop& mainLoop_;
    const QtViewRegistry& views_;
    std::optional<X11Desktop> x11_;
    std::optional<bool> compositor_;
    ActivationPolicy policy_ = ActivationPolicy::regular;
    bool hidden_ = false;
    std::vector<QtPlatformWindow*> windows_;
    std::vector<QtPlatformWindow*> hiddenByHide_;
    // Display ids by QScreen name, handed out in order of first sight.
    mutable std::map<QString, ScreenId> screenIds_;
    std::vector<QMetaObject::Connection> connections_;
    bool screenChangePending_ = false;
    std::shared_ptr<bool> alive_;
    fnd::PassthroughSubject<ScreenParametersChange> screenParameters_;
    fnd::PassthroughSubject<ApplicationNotification> applicationNotifications_;
};

}  // namespace mw

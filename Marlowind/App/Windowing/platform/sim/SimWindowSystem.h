#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Reactive/PassthroughSubject.h"
#include "Marlowind/App/Windowing/WindowSystem.h"
#include "Marlowind/App/Windowing/platform/sim/SimPlatformWindow.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mw {

// A deterministic window server for tests, driven by the (virtual) main loop: displays with
// frames and visible frames set by the test, windows stacked by level and order, one key
// window, the application's activation, hide and unhide, and other running applications.
// Notifications that the desktop posts later (screen parameters, didHide, didUnhide, activation)
// arrive from main-loop tasks; window notifications arrive synchronously.
//
// THREADING CONTRACT: main thread (the test's thread) only. The main loop must outlive it.
class SimWindowSystem final : public WindowSystem {
public:
    explicit SimWindowSystem(fnd::MainLoop& mainLoop, ProcessId ownProcess = 4242);
    ~SimWindowSystem() override;

    // Scripting.
    // Replaces the displays (the first is the primary one); windows whose display changes are
    // told, then screen-parameter observers, from one main-loop task.
    void setScreens(std::vector<Screen> screens);
    void setMouseLocation(fnd::Point location) { mouseLocation_ = location; }
    // The size windows report as their minimum until one is set.
    void setToolkitMinimumSize(fnd::Size size) { toolkitMinimumSize_ = size; }
    fnd::Size toolkitMinimumSize() const { return toolkitMinimumSize_; }
    // Another application, frontmost until this one is activated.
    void addRunningApplication(const RunningApplication& application, bool frontmost);
    void setRefusesActivationPolicies(bool refuses) { refusesPolicies_ = refuses; }
    // Another application takes the focus (the user clicked elsewhere).
    void simulateOtherApplicationActivated(ProcessId processIdentifier);

    // Inspection.
    // Visible windows from bottom to top.
    std::vector<SimPlatformWindow*> orderedWindows() const;
    SimPlatformWindow* keyWindow() const { return keyWindow_; }
    static SimPlatformWindow& sim(PlatformWindow& window);
    // The options of the last activation of another application.
    std::optional<ApplicationActivationOptions> lastActivationOptions() const {
        return lastActivationOptions_;
    }

    // WindowSystem.
    std::vector<Screen> screens() const override { return screens_; }
    std::optional<Screen> mainScreen() const override;
    fnd::Publisher<ScreenParametersChange> screenParametersPublisher() const override {
        return screenParameters_.publisher();
    }
    fnd::Point mouseLocation() const override { return mouseLocation_; }
    std::unique_ptr<PlatformWindow> makeWindow(const PlatformWindowStyle& style) override;
    std::vector<PlatformWindow*> windows() const override;
    bool isActive() const override { return active_; }
    void activate(bool ignoringOtherApps) override;
    ActivationPolicy activationPolicy() const override { return policy_; }
    bool setActivationPolicy(ActivationPolicy policy) override;
    bool isHidden() const override { return hidden_; }
    void hide() override;
    void unhideWithoutActivation() override;
    fnd::Publisher<ApplicationNotification> applicationNotifications() const override {
        return applicationNotifications_.publisher();
    }
    ProcessId processIdentifier() const override { return ownProcess_; }
    std::optional<RunningApplication> frontmostApplication() const override;
    bool activateApplication(ProcessId processIdentifier,
                             ApplicationActivationOptions options) override;

    // Used by SimPlatformWindow.
    std::optional<Screen> screenFor(const fnd::Rect& frame) const;
    void raise(SimPlatformWindow& window);
    void lower(SimPlatformWindow& window);
    void makeKey(SimPlatformWindow& window);
    void forget(SimPlatformWindow& window);

private:
    void post(ApplicationNotification notification);
    // Runs `task` from a later main-loop task, unless the server is gone by then.
    void later(std::function<void()> task);
    void resignActive(std::optional<ProcessId> nextFrontmost);

    fnd::MainLoop& mainLoop_;
    ProcessId ownProcess_;
    std::vector<Screen> screens_;
    fnd::Point mouseLocation_;
    fnd::Size toolkitMinimumSize_;
    // Creation order.
    std::vector<SimPlatformWindow*> windows_;
    // Stacking order of visible windows, bottom to top.
    std::vector<SimPlatformWindow*> stack_;
    SimPlatformWindow* keyWindow_ = nullptr;
    std::vector<SimPlatformWindow*> hiddenByHide_;
    bool active_ = false;
    bool hidden_ = false;
    bool refusesPolicies_ = false;
    ActivationPolicy policy_ = ActivationPolicy::regular;
    std::vector<RunningApplication> otherApplications_;
    std::optional<ProcessId> frontmostOther_;
    // The application that was frontmost when this one became active: it gets the focus back
    // when this one hides.
    std::optional<ProcessId> previousFrontmost_;
    std::optional<ApplicationActivationOptions> lastActivationOptions_;
    std::shared_ptr<bool> alive_;
    fnd::PassthroughSubject<ScreenParametersChange> screenParameters_;
    fnd::PassthroughSubject<ApplicationNotification> applicationNotifications_;
};

}  // namespace mw

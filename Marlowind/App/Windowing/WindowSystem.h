#pragma once

#include "Foundation/Geometry/Point.h"
#include "Foundation/Reactive/Publisher.h"
#include "Marlowind/App/Windowing/ApplicationTypes.h"
#include "Marlowind/App/Windowing/PlatformWindow.h"
#include "Marlowind/App/Windowing/PlatformWindowStyle.h"
#include "Marlowind/App/Windowing/Screen.h"

#include <memory>
#include <optional>
#include <vector>

namespace mw {

// The desktop as the application core sees it: the displays, the windows the application
// creates, the application's activation and visibility, and the other running applications.
// Coordinates are global points with the origin at the bottom-left corner of the primary
// display and y upwards; backends convert at their edge.
//
// Implementations: SimWindowSystem (deterministic, on the virtual main loop) for tests, and
// the desktop backend.
//
// THREADING CONTRACT: main thread only. Publishers deliver on the main thread, never from
// inside the call that caused them (hide() reports didHide from a later main-loop task).
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Every display; the first is the primary one (it holds the menu bar, its frame origin is
    // (0, 0)).
    virtual std::vector<Screen> screens() const = 0;
    // The display of the key window, else the primary one; nullopt without displays.
    virtual std::optional<Screen> mainScreen() const = 0;
    virtual fnd::Publisher<ScreenParametersChange> screenParametersPublisher() const = 0;
    // The pointer, in global points.
    virtual fnd::Point mouseLocation() const = 0;

    // A new window, off the screen, with a zero frame.
    virtual std::unique_ptr<PlatformWindow> makeWindow(const PlatformWindowStyle& style) = 0;
    // The application's windows that exist, in creation order.
    virtual std::vector<PlatformWindow*> windows() const = 0;

    // The application.
    virtual bool isActive() const = 0;
    virtual void activate(bool ignoringOtherApps) = 0;
    virtual ActivationPolicy activationPolicy() const = 0;
    // False when the desktop refuses the policy.
    virtual bool setActivationPolicy(ActivationPolicy policy) = 0;
    virtual bool isHidden() const = 0;
    // Takes the windows that can hide off the screen and hands the focus to the previously
    // active application; didHide follows.
    virtual void hide() = 0;
    // Brings the hidden windows back without activating the application; didUnhide follows.
    virtual void unhideWithoutActivation() = 0;
    virtual fnd::Publisher<ApplicationNotification> applicationNotifications() const = 0;

    // Other applications.
    virtual ProcessId processIdentifier() const = 0;
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
    // False when no running application has that process id.
    virtual bool activateApplication(ProcessId processIdentifier,
                                     ApplicationActivationOptions options) = 0;
};

}  // namespace mw

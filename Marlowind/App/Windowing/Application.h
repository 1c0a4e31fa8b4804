#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Reactive/Cancellable.h"
#include "Marlowind/App/Windowing/WindowSystem.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace mw {

// The application object's extensions: switching the Dock icon and handing the keyboard focus
// back to the previously active application while every window stays on screen.
//
// THREADING CONTRACT: main thread only; yieldFocus() completes from later main-loop tasks.
class Application {
public:
    explicit Application(WindowSystem& windowSystem);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    WindowSystem& windowSystem() const { return windowSystem_; }

    // The policy when the desktop accepted it, nullopt otherwise.
    std::optional<ActivationPolicy> setActivationWith(ActivationPolicy policy);
    // Accessory policy when hidden, regular otherwise; then activates the application (without
    // ignoring others) and brings its first window to the front.
    void setDockIconHidden(bool hidden);
    // Only while the application is active: hides it with every window's can-hide flag
    // cleared, waits for didHide, unhides it without activating and waits for didUnhide, then
    // restores the flags. The previous application ends frontmost; our windows stay visible.
    // `completion` runs at the end, or at once when there is nothing to do.
    void yieldFocus(std::function<void()> completion = {});
    bool isYieldingFocus() const { return yield_ != nullptr; }

private:
    struct YieldState {
        std::vector<std::pair<PlatformWindow*, bool>> canHideFlags;
        std::function<void()> completion;
        fnd::Cancellable subscription;
    };
    void yieldStep(ApplicationNotification notification);
    void finishYield();

    WindowSystem& windowSystem_;
    std::unique_ptr<YieldState> yield_;
};

}  // namespace mw

/*
 * Handles the desktop side of the application: the activation policy, the Dock icon and handing
 * focus back to the previous application. The hand-off runs as a small state machine over
 * application notifications. yieldFocus() stores a YieldState, clears each window's can-hide flag,
 * subscribes and hides. yieldStep() answers didHide by unhiding without activation, and answers
 * didUnhide with finishYield(). That restores the flags, cancels the subscription and runs the
 * completion. A non-null yield_ marks a hand-off in progress.
 */
#include "Marlowind/App/Windowing/Application.h"

#include <algorithm>

namespace mw {

Application::Application(WindowSystem& windowSystem) : windowSystem_(windowSystem) {}

std::optional<ActivationPolicy> Application::setActivationWith(ActivationPolicy policy) {
    if (windowSystem_.setActivationPolicy(policy)) {
        return policy;
    }
    return std::nullopt;
}

void Application::setDockIconHidden(bool hidden) {
    setActivationWith(hidden ? ActivationPolicy::accessory : ActivationPolicy::regular);
    windowSystem_.activate(false);
    const auto windows = windowSystem_.windows();
    if (!windows.empty()) {
        windows.front()->orderFrontRegardless();
    }
}

void Application::yieldFocus(std::function<void()> completion) {
    // A second call during a hand-off is not queued: its completion runs at once, and the first
    // hand-off carries on.
    if (!windowSystem_.isActive() || yield_) {
        if (completion) {
            completion();
        }
        return;
    }
    yield_ = std::make_unique<YieldState>();
    yield_->completion = std::move(completion);
    for (PlatformWindow* window : windowSystem_.windows()) {
        yield_->canHideFlags.emplace_back(window, window->canHide());
        window->setCanHide(false);
    }
    yield_->subscription = windowSystem_.applicationNotifications().sink(
        [this](const ApplicationNotification& notification) { yieldStep(notification); });
    windowSystem_.hide();
}

void Application::yieldStep(ApplicationNotification notification) {
    if (!yield_) {
        return;
    }
    if (notification == ApplicationNotification::didHide) {
        windowSystem_.unhideWithoutActivation();
    } else if (notification == ApplicationNotification::didUnhide) {
        finishYield();
    }
}

void Application::finishYield() {
    // Moving the state out clears yield_ before the completion runs, so a completion that calls
    // yieldFocus() again starts a new hand-off.
    auto state = std::move(yield_);
    state->subscription.cancel();
    const auto alive = windowSystem_.windows();
    for (const auto& [window, canHide] : state->canHideFlags) {
        // Only windows the window system still lists get their flag back; any that went away
        // during the hand-off are skipped.
        if (std::find(alive.begin(), alive.end(), window) != alive.end()) {
            window->setCanHide(canHide);
        }
    }
    if (state->completion) {
        state->completion();
    }
}

}  // namespace mw

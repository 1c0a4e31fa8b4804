/*
 * Runs a deterministic simulated window server whose window and application state changes
 * synchronously, while application and screen notifications reach observers from later main-loop
 * tasks. Windows are tracked in creation order in windows_, and the visible ones in stack_ from
 * bottom to top. SimPlatformWindow keeps these lists in step by calling raise(), lower(),
 * makeKey() and forget(). Every deferred task goes through later(), which checks the alive_ flag.
 * hide() records the windows it hides in hiddenByHide_, so unhiding shows exactly those again.
 */
#include "Marlowind/App/Windowing/platform/sim/SimWindowSystem.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace mw {

SimWindowSystem::SimWindowSystem(fnd::MainLoop& mainLoop, ProcessId ownProcess)
    : mainLoop_(mainLoop), ownProcess_(ownProcess), alive_(std::make_shared<bool>(true)) {}

SimWindowSystem::~SimWindowSystem() {
    *alive_ = false;
}

SimPlatformWindow& SimWindowSystem::sim(PlatformWindow& window) {
    // A window made by another window system fails the cast and gets a logic_error instead of
    // undefined behaviour.
    auto* simWindow = dynamic_cast<SimPlatformWindow*>(&window);
    if (simWindow == nullptr) {
        throw std::logic_error("not a window of the simulated window system");
    }
    return *simWindow;
}

void SimWindowSystem::later(std::function<void()> task) {
    // The task holds the flag only weakly, so a pending task neither keeps it alive nor runs once
    // the server is gone.
    std::weak_ptr<bool> alive = alive_;
    mainLoop_.async([alive, task = std::move(task)] {
        if (auto flag = alive.lock(); flag && *flag) {
            task();
        }
    });
}

void SimWindowSystem::setScreens(std::vector<Screen> screens) {
    // screens() reflects the new displays at once; windows and screen-parameter observers learn of
    // them only in the later task.
    screens_ = std::move(screens);
    later([this] {
        // Loops over a copy, so the loop does not depend on windows_ staying unchanged while
        // windows react.
        for (SimPlatformWindow* window : std::vector<SimPlatformWindow*>(windows_)) {
            window->checkScreenChange();
        }
        screenParameters_.send(ScreenParametersChange{});
    });
}

void SimWindowSystem::addRunningApplication(const RunningApplication& application, bool frontmost) {
    otherApplications_.push_back(application);
    // While this application is active it is the frontmost one, so another application's frontmost
    // flag is ignored then.
    if (frontmost && !active_) {
        frontmostOther_ = application.processIdentifier;
    }
}

void SimWindowSystem::simulateOtherApplicationActivated(ProcessId processIdentifier) {
    // Either way frontmostOther_ ends as processIdentifier: resignActive() sets it and posts
    // didResignActive when active, otherwise the next line sets it.
    resignActive(processIdentifier);
    if (!active_) {
        frontmostOther_ = processIdentifier;
    }
}

std::vector<SimPlatformWindow*> SimWindowSystem::orderedWindows() const {
    return stack_;
}

// Uses the visible key window's screen, else the first display, else nullopt when there are no
// displays.
std::optional<Screen> SimWindowSystem::mainScreen() const {
    if (keyWindow_ != nullptr && keyWindow_->isVisible()) {
        if (auto screen = keyWindow_->screen()) {
            return screen;
        }
    }
    if (screens_.empty()) {
        return std::nullopt;
    }
    return screens_.front();
}

std::optional<Screen> SimWindowSystem::screenFor(const fnd::Rect& frame) const {
    return Screen::holding(screens_, frame);
}

std::unique_ptr<PlatformWindow> SimWindowSystem::makeWindow(const PlatformWindowStyle& style) {
    auto window = std::make_unique<SimPlatformWindow>(*this, style);
    // The server keeps only a non-owning pointer; the caller owns the window and forget() drops
    // the pointer.
    windows_.push_back(window.get());
    return window;
}

std::vector<PlatformWindow*> SimWindowSystem::windows() const {
    return std::vector<PlatformWindow*>(windows_.begin(), windows_.end());
}

void SimWindowSystem::raise(SimPlatformWindow& window) {
    // Removing first keeps a re-raised window from appearing twice.
    stack_.erase(std::remove(stack_.begin(), stack_.end(), &window), stack_.end());
    // Above every window of the same or a lower level, below the higher ones; a child stays
    // just below its parent.
    auto position = stack_.end();
    // A parent counts only while it is on the stack; otherwise the child is placed by level like
    // any window.
    if (SimPlatformWindow* parent = window.parent();
        parent != nullptr && std::find(stack_.begin(), stack_.end(), parent) != stack_.end()) {
        position = std::find(stack_.begin(), stack_.end(), parent);
    } else {
        // Inserting before the first higher level puts the window on top of its level; with levels
        // [0, 0, 3], a level-0 window goes to index 2, just under the level-3 one.
        position = std::find_if(stack_.begin(), stack_.end(), [&window](SimPlatformWindow* other) {
            return other->level() > window.level();
        });
    }
    stack_.insert(position, &window);
}

void SimWindowSystem::lower(SimPlatformWindow& window) {
    stack_.erase(std::remove(stack_.begin(), stack_.end(), &window), stack_.end());
    // A window taken off the stack also stops being key, so keyWindow() never reports a window
    // that is not on the stack.
    if (keyWindow_ == &window) {
        keyWindow_ = nullptr;
    }
}

void SimWindowSystem::makeKey(SimPlatformWindow& window) {
    keyWindow_ = &window;
}

void SimWindowSystem::forget(SimPlatformWindow& window) {
    lower(window);
    windows_.erase(std::remove(windows_.begin(), windows_.end(), &window), windows_.end());
    hiddenByHide_.erase(std::remove(hiddenByHide_.begin(), hiddenByHide_.end(), &window),
                        hiddenByHide_.end());
    if (SimPlatformWindow* parent = window.parent()) {
        parent->detachFrom(window);
    }
    // Detaches over a copy, so the loop does not depend on children() staying unchanged while
    // detaching.
    for (SimPlatformWindow* child : std::vector<SimPlatformWindow*>(window.children())) {
        window.detachFrom(*child);
    }
}

void SimWindowSystem::post(ApplicationNotification notification) {
    // Observers receive the notification from a later main-loop task, after the current call has
    // returned.
    later([this, notification] { applicationNotifications_.send(notification); });
}

void SimWindowSystem::activate(bool /*ignoringOtherApps*/) {
    // Unhiding happens even when already active; the early return only prevents a second
    // didBecomeActive.
    if (hidden_) {
        unhideWithoutActivation();
    }
    if (active_) {
        return;
    }
    // Remembered so that hide() can hand the focus back to the application that was frontmost
    // before.
    previousFrontmost_ = frontmostOther_;
    frontmostOther_.reset();
    active_ = true;
    post(ApplicationNotification::didBecomeActive);
}

void SimWindowSystem::resignActive(std::optional<ProcessId> nextFrontmost) {
    if (!active_) {
        return;
    }
    active_ = false;
    frontmostOther_ = nextFrontmost;
    post(ApplicationNotification::didResignActive);
}

bool SimWindowSystem::setActivationPolicy(ActivationPolicy policy) {
    // When refusing, the current policy stays and the caller sees false.
    if (refusesPolicies_) {
        return false;
    }
    policy_ = policy;
    return true;
}

void SimWindowSystem::hide() {
    if (hidden_) {
        return;
    }
    hidden_ = true;
    // Only windows that allow hiding are hidden and remembered, and the loop runs over a copy of
    // the stack.
    for (SimPlatformWindow* window : std::vector<SimPlatformWindow*>(stack_)) {
        if (window->canHide()) {
            hiddenByHide_.push_back(window);
            window->setVisibleByServer(false);
        }
    }
    resignActive(previousFrontmost_);
    post(ApplicationNotification::didHide);
}

void SimWindowSystem::unhideWithoutActivation() {
    if (!hidden_) {
        return;
    }
    hidden_ = false;
    // std::exchange empties the list before the windows are shown, so a later hide() starts from
    // an empty list.
    for (SimPlatformWindow* window : std::exchange(hiddenByHide_, {})) {
        window->setVisibleByServer(true);
    }
    post(ApplicationNotification::didUnhide);
}

std::optional<RunningApplication> SimWindowSystem::frontmostApplication() const {
    if (active_) {
        // The own process is reported with a fixed name whenever it is active.
        return RunningApplication{ownProcess_, "Marlowind"};
    }
    if (frontmostOther_) {
        for (const auto& application : otherApplications_) {
            if (application.processIdentifier == *frontmostOther_) {
                return application;
            }
        }
    }
    return std::nullopt;
}

bool SimWindowSystem::activateApplication(ProcessId processIdentifier,
                                          ApplicationActivationOptions options) {
    if (processIdentifier == ownProcess_) {
        activate((options.rawValue & ApplicationActivationOptions::activateIgnoringOtherApps) != 0);
        return true;
    }
    const bool known = std::any_of(otherApplications_.begin(), otherApplications_.end(),
                                   [processIdentifier](const auto& app) {
                                       return app.processIdentifier == processIdentifier;
                                   });
    // An unknown process leaves all state and the recorded options unchanged.
    if (!known) {
        return false;
    }
    lastActivationOptions_ = options;
    // Active: this application resigns with the target as the next frontmost; inactive: the target
    // simply becomes frontmost.
    if (active_) {
        resignActive(processIdentifier);
    } else {
        frontmostOther_ = processIdentifier;
    }
    return true;
}

}  // namespace mw

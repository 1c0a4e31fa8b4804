/*
 * Keeps a per-display cache of the desktop's ordinary on-screen windows and answers which one lies
 * under the pointer. subscribe wires pointer moves to hoverUpdate, which reads only the cache. The
 * follower's other callback goes through a 0.6 s debounce. Desktop window-list changes and display
 * changes are merged into one refresh on a later main-loop turn, and one refresh is queued at
 * start. updateWindowsInfo rebuilds allWindows, giving the first listed window z 0 and later ones
 * lower values. It then reports the applications that have standard windows, sorted by name.
 */
#include "Marlowind/Selection/WindowFrameManager.h"

#include <algorithm>
#include <utility>

namespace mw {

// A stored accessibility window wins. Otherwise the application's standard windows are searched
// for the same number, giving nullopt when there is no application, no list or no match.
std::optional<AccessibilityWindow> WindowFrameItem::accessibilityWindow() const {
    if (axWindow) {
        return axWindow;
    }
    if (!app) {
        return std::nullopt;
    }
    if (const auto standard = app->standardWindows()) {
        for (const AccessibilityWindow& window : *standard) {
            if (window.windowID == windowNumber) {
                return window;
            }
        }
    }
    return std::nullopt;
}

// The constructor is private, so the factory uses `new` rather than make_shared. subscribe runs
// only once the shared_ptr owns the object, because it calls weak_from_this, which is empty during
// construction.
std::shared_ptr<WindowFrameManager> WindowFrameManager::make(
    WindowListUpdatedClosure windowListUpdatedClosure, std::shared_ptr<MouseManager> mouseManager,
    ScreenManager& screenManager, std::shared_ptr<DesktopWindowsProtocol> desktop,
    ProcessId ownProcess, fnd::MainLoop& mainLoop, std::shared_ptr<fnd::LogProtocol> logger) {
    std::shared_ptr<WindowFrameManager> manager(new WindowFrameManager(
        std::move(windowListUpdatedClosure), std::move(mouseManager), screenManager,
        std::move(desktop), ownProcess, mainLoop, std::move(logger)));
    manager->subscribe();
    return manager;
}

WindowFrameManager::WindowFrameManager(WindowListUpdatedClosure windowListUpdatedClosure,
                                       std::shared_ptr<MouseManager> mouseManager,
                                       ScreenManager& screenManager,
                                       std::shared_ptr<DesktopWindowsProtocol> desktop,
                                       ProcessId ownProcess, fnd::MainLoop& mainLoop,
                                       std::shared_ptr<fnd::LogProtocol> logger)
    : windowListUpdatedClosure_(std::move(windowListUpdatedClosure)),
      mouseManager_(std::move(mouseManager)),
      screenManager_(screenManager),
      desktop_(std::move(desktop)),
      ownProcess_(ownProcess),
      mainLoop_(mainLoop),
      logger_(std::move(logger)),
      refreshWindowsListWorkDebounce_(mainLoop, kClickRefreshDelaySeconds) {}

// The sinks capture raw `this`; their subscriptions are kept in cancellables_, which the manager
// owns.
void WindowFrameManager::subscribe() {
    followPointer(
        *mouseManager_, [this](fnd::Point point) { hoverUpdate(point); },
        [this] { scheduleClickRefresh(); }, cancellables_);
    // Without a desktop there is nothing to watch, and updateWindowsInfo returns early anyway.
    if (desktop_) {
        desktop_->windowListChanges()
            .sink([this](const WindowListChange&) { scheduleChangeRefresh(); })
            .store(cancellables_);
    }
    screenManager_.screenCountOrResolutionPublisher()
        .sink([this](const ScreenParametersChange&) { scheduleChangeRefresh(); })
        .store(cancellables_);
    // Fills the cache at start instead of waiting for the first change report.
    scheduleChangeRefresh();
}

// The weak pointer lets a refresh that fires after the manager is gone do nothing.
void WindowFrameManager::scheduleClickRefresh() {
    std::weak_ptr<WindowFrameManager> weak = weak_from_this();
    refreshWindowsListWorkDebounce_.call([weak] {
        if (auto self = weak.lock()) {
            self->updateWindowsInfo();
        }
    });
}

// The flag allows at most one pending refresh. It is cleared before the read, so a change reported
// during the read queues another one.
void WindowFrameManager::scheduleChangeRefresh() {
    if (changeRefreshPending_) {
        return;
    }
    changeRefreshPending_ = true;
    std::weak_ptr<WindowFrameManager> weak = weak_from_this();
    mainLoop_.async([weak] {
        if (auto self = weak.lock()) {
            self->changeRefreshPending_ = false;
            self->updateWindowsInfo();
        }
    });
}

namespace {

// The index of the first display that holds a corner of `rect` (far edges outside).
std::optional<int> displayIndexOf(const fnd::Rect& rect, const std::vector<Screen>& screens) {
    // Displays are tried in list order, and the first one holding any of these corners wins.
    // Example: {1400, 100, 200, 100} has corner (1400, 200) inside {0, 0, 1440, 900}, giving index
    // 0. A window covering a whole display with all four corners outside, such as {−10, −10, 5000,
    // 5000}, gets nullopt and is dropped.
    const fnd::Point corners[] = {{rect.minX(), rect.maxY()},
                                  {rect.maxX(), rect.maxY()},
                                  {rect.minX(), rect.minY()},
                                  {rect.maxX(), rect.minY()}};
    for (std::size_t index = 0; index < screens.size(); ++index) {
        for (const fnd::Point& corner : corners) {
            if (screens[index].frame.contains(corner)) {
                return static_cast<int>(index);
            }
        }
    }
    return std::nullopt;
}

}  // namespace

// With no displays, no desktop or no window list, the previous cache stays as it was.
void WindowFrameManager::updateWindowsInfo() {
    const std::vector<Screen> screens = screenManager_.screens();
    if (screens.empty() || !desktop_) {
        return;
    }
    logger_->debug("update Windows Info");
    const auto list = desktop_->onScreenWindowList();
    if (!list) {
        return;
    }
    std::map<int, std::vector<WindowFrameItem>> windows;
    std::vector<AccessibilityApplication> applications;
    int z = 0;
    for (const WindowListEntry& entry : *list) {
        // Only layer-0 windows of other processes are kept, which leaves out the application's own
        // overlays.
        if (entry.layer != 0 || entry.ownerPid == ownProcess_) {
            continue;
        }
        const auto displayIndex = displayIndexOf(entry.bounds, screens);
        if (!displayIndex) {
            continue;
        }
        WindowFrameItem item;
        item.appPid = entry.ownerPid;
        item.runningApp = desktop_->application(entry.ownerPid);
        if (item.runningApp) {
            item.app = AccessibilityApplication(*item.runningApp, desktop_);
            // Each application is added once, in the order its first window was listed.
            if (std::find(applications.begin(), applications.end(), *item.app) ==
                applications.end()) {
                applications.push_back(*item.app);
            }
        }
        item.windowNumber = entry.windowNumber;
        // windowUnder takes the highest z, so the order of the desktop's list decides which window
        // counts as in front.
        item.zIndex = z--;
        item.rect = entry.bounds;
        windows[*displayIndex].push_back(std::move(item));
    }
    // The cache is replaced whole; hoveredWindow is left as it was.
    allWindows = std::move(windows);

    std::vector<AccessibilityApplication> listed;
    // Each application's standard windows are queried again here, and only applications with at
    // least one are reported.
    for (const AccessibilityApplication& application : applications) {
        const auto standard = application.standardWindows();
        if (standard && !standard->empty()) {
            listed.push_back(application);
        }
    }
    // The stable sort keeps first-seen order among applications with equal names.
    std::stable_sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) {
        return a.runningApplication().localizedName < b.runningApplication().localizedName;
    });
    if (windowListUpdatedClosure_) {
        windowListUpdatedClosure_(listed);
    }
}

// Windows on every display are searched. The strict comparison keeps the earlier of two windows
// with equal z, and a copy is returned.
std::optional<WindowFrameItem> WindowFrameManager::windowUnder(fnd::Point point) const {
    const WindowFrameItem* frontmost = nullptr;
    for (const auto& [index, items] : allWindows) {
        for (const WindowFrameItem& item : items) {
            if (item.rect.contains(point) && (!frontmost || item.zIndex > frontmost->zIndex)) {
                frontmost = &item;
            }
        }
    }
    if (!frontmost) {
        return std::nullopt;
    }
    return *frontmost;
}

// The pointer plays no part here. The result can be nullopt even with a non-empty cache when the
// frontmost item has no accessibility window.
std::optional<AccessibilityWindow> WindowFrameManager::topmostWindow() const {
    const WindowFrameItem* frontmost = nullptr;
    for (const auto& [index, items] : allWindows) {
        for (const WindowFrameItem& item : items) {
            if (!frontmost || item.zIndex > frontmost->zIndex) {
                frontmost = &item;
            }
        }
    }
    if (!frontmost) {
        return std::nullopt;
    }
    return frontmost->accessibilityWindow();
}

// Over empty desktop nothing changes or is published. Equality compares process, number and frame,
// so a moved or resized window publishes again.
void WindowFrameManager::hoverUpdate(fnd::Point point) {
    const auto item = windowUnder(point);
    if (!item) {
        return;
    }
    if (hoveredWindow && *hoveredWindow == *item) {
        return;
    }
    const auto window = item->accessibilityWindow();
    logger_->debug("Focused window: " + (window ? window->debugDescription() : "none"));
    hoveredWindow = item;
    // hoveredWindow is updated before publishing, so subscribers reading it see the new item.
    focusPublisher.send(item);
}

}  // namespace mw

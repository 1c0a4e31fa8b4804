#pragma once

#include "Foundation/Concurrency/Debounce.h"
#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Logging/LogProtocol.h"
#include "Foundation/Reactive/Cancellable.h"
#include "Foundation/Reactive/PassthroughSubject.h"
#include "Marlowind/Selection/AccessibilityApplication.h"
#include "Marlowind/Selection/DesktopWindowsProtocol.h"
#include "Marlowind/Selection/MouseManager.h"
#include "Marlowind/Selection/PointerWatcher.h"
#include "Marlowind/Selection/ScreenManager.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace mw {

// One on-screen window of the cached list.
struct WindowFrameItem {
    ProcessId appPid = 0;
    std::optional<DesktopApplicationInfo> runningApp;
    std::optional<AccessibilityApplication> app;
    std::uint32_t windowNumber = 0;
    // 0 for the frontmost window, -1 for the one behind it, and so on.
    int zIndex = 0;
    // Global points, frame included.
    fnd::Rect rect;
    std::optional<AccessibilityWindow> axWindow;

    // The accessibility window: the one filled in, else the standard window of the
    // application with the same number.
    std::optional<AccessibilityWindow> accessibilityWindow() const;

    friend bool operator==(const WindowFrameItem& a, const WindowFrameItem& b) {
        return a.appPid == b.appPid && a.windowNumber == b.windowNumber && a.rect == b.rect;
    }
};

// The window watcher: keeps a list of the desktop's on-screen windows per display and tells
// which one lies under the pointer. The list is read again when the desktop reports a change
// of its windows and after clicks (debounced by 0.6 s), never on pointer movement: hovering
// uses the cached rectangles only. While monitoring, a pointer move publishes the frontmost
// window under it when that changed; a pause (set after a choice from the window menu) holds
// it until the next click. The application's own windows are never listed.
//
// THREADING CONTRACT: main thread only. Create it with make(); it holds itself weakly in the
// closures it hands out.
class WindowFrameManager : public PointerWatcher,
                           public std::enable_shared_from_this<WindowFrameManager> {
public:
    using WindowListUpdatedClosure =
        std::function<void(const std::vector<AccessibilityApplication>&)>;

    static std::shared_ptr<WindowFrameManager> make(
        WindowListUpdatedClosure windowListUpdatedClosure,
        std::shared_ptr<MouseManager> mouseManager, ScreenManager& screenManager,
        std::shared_ptr<DesktopWindowsProtocol> desktop, ProcessId ownProcess,
        fnd::MainLoop& mainLoop, std::shared_ptr<fnd::LogProtocol> logger);
    WindowFrameManager(const WindowFrameManager&) = delete;
    WindowFrameManager& operator=(const WindowFrameManager&) = delete;

    fnd::PassthroughSubject<std::optional<WindowFrameItem>> focusPublisher;
    // Display index (in the display list's order) -> its windows, front to back.
    std::map<int, std::vector<WindowFrameItem>> allWindows;
    std::optional<WindowFrameItem> hoveredWindow;

    // Reads the window list now and hands the applications to the list callback.
    void updateWindowsInfo();
    // The frontmost window whose rectangle holds `point`.
    std::optional<WindowFrameItem> windowUnder(fnd::Point point) const;
    // The frontmost window of the list, as an accessibility window.
    std::optional<AccessibilityWindow> topmostWindow() const;
    void startMonitoring() { mouseManager_->startMonitoring(); }
    void stopMonitoring() { mouseManager_->stopMonitoring(); }

private:
    static constexpr double kClickRefreshDelaySeconds = 0.6;

    WindowFrameManager(WindowListUpdatedClosure windowListUpdatedClosure,
                       std::shared_ptr<MouseManager> mouseManager, ScreenManager& screenManager,
                       std::shared_ptr<DesktopWindowsProtocol> desktop, ProcessId ownProcess,
                       fnd::MainLoop& mainLoop, std::shared_ptr<fnd::LogProtocol> logger);
    void subscribe();
    void hoverUpdate(fnd::Point point);
    void scheduleClickRefresh();
    // Coalesces a burst of desktop change reports into one read on a later main-loop turn.
    void scheduleChangeRefresh();

    WindowListUpdatedClosure windowListUpdatedClosure_;
    std::shared_ptr<MouseManager> mouseManager_;
    ScreenManager& screenManager_;
    std::shared_ptr<DesktopWindowsProtocol> desktop_;
    ProcessId ownProcess_;
    fnd::MainLoop& mainLoop_;
    std::shared_ptr<fnd::LogProtocol> logger_;
    fnd::Debounce refreshWindowsListWorkDebounce_;
    bool changeRefreshPending_ = false;
    fnd::CancellableSet cancellables_;
};

}  // namespace mw

#pragma once

#include "Foundation/Logging/LogProtocol.h"
#include "Foundation/Reactive/Cancellable.h"
#include "Foundation/Reactive/PassthroughSubject.h"
#include "Marlowind/App/Windowing/Screen.h"
#include "Marlowind/Selection/MouseManager.h"
#include "Marlowind/Selection/PointerWatcher.h"
#include "Marlowind/Selection/ScreenManager.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mw {

// A display with its frame in top-left-origin global coordinates (y measured down from the
// top of the primary display).
struct DisplayFrameItem {
    Screen screen;
    fnd::Rect rect;
    friend bool operator==(const DisplayFrameItem& a, const DisplayFrameItem& b) {
        return a.screen == b.screen && a.rect == b.rect;
    }
};

// The display watcher: which display lies under the pointer. While monitoring, every pointer
// move evaluates the display under it and publishes it when it changed; a pause (set after a
// choice from the display menu) holds the hovered display until the next click. The display
// list is read at creation, on every click and whenever the display configuration changes.
//
// THREADING CONTRACT: main thread only.
class DisplayFrameManager : public PointerWatcher {
public:
    using ScreenListUpdatedClosure = std::function<void(const std::vector<Screen>&)>;

    DisplayFrameManager(ScreenListUpdatedClosure screenListUpdatedClosure,
                        std::shared_ptr<MouseManager> mouseManager, ScreenManager& screenManager,
                        std::shared_ptr<fnd::LogProtocol> logger);
    DisplayFrameManager(const DisplayFrameManager&) = delete;
    DisplayFrameManager& operator=(const DisplayFrameManager&) = delete;

    fnd::PassthroughSubject<std::optional<Screen>> focusPublisher;
    std::vector<DisplayFrameItem> allScreens;
    std::optional<DisplayFrameItem> hoveredScreen;

    // The display whose frame holds `point` (bottom-left test), with its top-left rectangle.
    std::optional<DisplayFrameItem> displayUnder(fnd::Point point) const;
    void refreshDisplayList();
    void startMonitoring() { mouseManager_->startMonitoring(); }
    void stopMonitoring() { mouseManager_->stopMonitoring(); }

    // The frame of `screen` with y measured down from the top of the display at the origin
    // (unchanged when none is there).
    static fnd::Rect topLeftRect(const Screen& screen, const std::vector<Screen>& screens);

private:
    void hoverUpdate(fnd::Point point);

    ScreenListUpdatedClosure screenListUpdatedClosure_;
    std::shared_ptr<MouseManager> mouseManager_;
    ScreenManager& screenManager_;
    std::shared_ptr<fnd::LogProtocol> logger_;
    fnd::CancellableSet cancellables_;
};

// The first display whose frame origin is (0, 0).
std::optional<Screen> zeroOriginScreen(const std::vector<Screen>& screens);

}  // namespace mw

#pragma once

#include "Foundation/Reactive/Cancellable.h"
#include "Foundation/Reactive/CurrentValueSubject.h"
#include "Marlowind/App/Windowing/AppWindow.h"

namespace mw {

// Mirrors a window's state as four published flags (the upload window's view reads them to
// hold back screen changes while it is hidden).
//
// THREADING CONTRACT: main thread only.
class WindowStateObserver {
public:
    fnd::CurrentValueSubject<bool> isMinimized{false};
    fnd::CurrentValueSubject<bool> isFullScreen{false};
    // True exactly while no part of the window can be seen.
    fnd::CurrentValueSubject<bool> isHidden{false};
    fnd::CurrentValueSubject<bool> isClosed{false};
    fnd::CancellableSet cancellables;

    // Subscribes to the window's notifications; the flags follow from now on.
    void observe(const AppWindow& window);

private:
    void apply(const WindowNotification& notification);
};

}  // namespace mw

#pragma once

#include "Foundation/Geometry/Point.h"
#include "Foundation/Reactive/Cancellable.h"
#include "Marlowind/Selection/MouseManager.h"

#include <functional>

namespace mw {

// What the display and window watchers share about following the pointer: a move evaluates
// the hover while monitoring and not paused; a click takes one step off the pause (a choice
// from a menu pauses hovering until the next click), has the list read again and, with a left
// click, evaluates the hover at the click.
//
// THREADING CONTRACT: main thread only.
class PointerWatcher {
public:
    bool isMonitoring = false;
    // Clicks to wait for before hovering counts again.
    int isPauseBeforeClick = 0;

protected:
    using HoverUpdate = std::function<void(fnd::Point)>;
    using Refresh = std::function<void()>;

    // Subscribes to `mouseManager`'s streams for as long as `cancellables` lives.
    void followPointer(MouseManager& mouseManager, HoverUpdate hoverUpdate, Refresh refresh,
                       fnd::CancellableSet& cancellables);
};

}  // namespace mw

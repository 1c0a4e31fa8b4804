/*
 * Wires a watcher to MouseManager's streams. Moves evaluate the hover only while monitoring with
 * no pause left, and every button release counts the pause down and has the list read again.
 */
#include "Marlowind/Selection/PointerWatcher.h"

#include <algorithm>
#include <utility>

namespace mw {

void PointerWatcher::followPointer(MouseManager& mouseManager, HoverUpdate hoverUpdate,
                                   Refresh refresh, fnd::CancellableSet& cancellables) {
    mouseManager.mouseMovePublisher
        .sink([this, hoverUpdate](const fnd::Point& point) {
            // With isPauseBeforeClick at 2, moves are ignored until two clicks have arrived.
            if (isMonitoring && isPauseBeforeClick == 0) {
                hoverUpdate(point);
            }
        })
        .store(cancellables);
    mouseManager.mouseLeftUpPublisher
        .sink([this, hoverUpdate, refresh](const std::pair<fnd::Point, fnd::Point>& locations) {
            // The list is read before the hover, so a left click is evaluated against the current
            // list.
            refresh();
            // The max with 0 keeps the count at 0 when clicks arrive with no pause set.
            isPauseBeforeClick = std::max(isPauseBeforeClick - 1, 0);
            if (isMonitoring && isPauseBeforeClick == 0) {
                hoverUpdate(locations.first);
            }
        })
        .store(cancellables);
    mouseManager.mouseRightUpPublisher
        .sink([this, refresh](const fnd::Point&) {
            // A right click counts the pause down too but evaluates no hover.
            isPauseBeforeClick = std::max(isPauseBeforeClick - 1, 0);
            refresh();
        })
        .store(cancellables);
}

}  // namespace mw

/*
 * Receives the window system's screen-parameter changes on the given main loop and re-publishes
 * each one unchanged through this manager's own publisher.
 */
#include "Marlowind/Selection/ScreenManager.h"

namespace mw {

ScreenManager::ScreenManager(WindowSystem& windowSystem, fnd::MainLoop& mainLoop)
    : windowSystem_(windowSystem) {
    screenChangeObserver_ = windowSystem_.screenParametersPublisher().receiveOn(mainLoop).sink(
        [this](const ScreenParametersChange& change) {
            screenCountOrResolutionPublisher_.send(change);
        });
}

}  // namespace mw

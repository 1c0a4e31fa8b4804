#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Reactive/Cancellable.h"
#include "Foundation/Reactive/PassthroughSubject.h"
#include "Marlowind/App/Windowing/WindowSystem.h"

#include <vector>

namespace mw {

// Tells of every change of the display configuration (count, arrangement or resolution) and
// reads the display list.
//
// THREADING CONTRACT: main thread only; changes are delivered on the main loop.
class ScreenManager {
public:
    ScreenManager(WindowSystem& windowSystem, fnd::MainLoop& mainLoop);
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    fnd::PassthroughSubject<ScreenParametersChange>& screenCountOrResolutionPublisher() {
        return screenCountOrResolutionPublisher_;
    }
    std::vector<Screen> screens() const { return windowSystem_.screens(); }
    std::optional<Screen> mainScreen() const { return windowSystem_.mainScreen(); }

private:
    WindowSystem& windowSystem_;
    fnd::PassthroughSubject<ScreenParametersChange> screenCountOrResolutionPublisher_;
    fnd::Cancellable screenChangeObserver_;
};

}  // namespace mw

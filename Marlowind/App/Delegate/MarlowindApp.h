#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Marlowind/App/Delegate/AppDelegate.h"
#include "Marlowind/StatusBar/StatusBarIconUpdater.h"

#include <memory>

namespace mw {

// The application object: its delegate and the status item's icon updater, and the start-up
// sequence the desktop runtime drives: the scene is built, launching finishes, and the status
// item appears for the first time, which sets the coordinator up and starts it.
//
// THREADING CONTRACT: main thread only.
class MarlowindApp {
public:
    MarlowindApp(fnd::MainLoop& mainLoop, std::shared_ptr<AppDelegateModelProtocol> model);

    AppDelegate& delegate() { return delegate_; }
    const std::shared_ptr<StatusBarIconUpdater>& statusBarIconUpdater() const {
        return statusBarIconUpdater_;
    }

    // The scene asks for the status menu's model (which builds the services and the
    // coordinator).
    void buildScene();
    // The status item's label is on screen: the first time, a main-loop task sets the
    // coordinator up and then starts it.
    void statusItemDidAppear();
    // The whole sequence, as the runtime runs it.
    void launch();

private:
    fnd::MainLoop& mainLoop_;
    AppDelegate delegate_;
    std::shared_ptr<StatusBarIconUpdater> statusBarIconUpdater_;
    bool statusItemAppeared_ = false;
};

}  // namespace mw

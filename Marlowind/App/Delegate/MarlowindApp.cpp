/*
 * Ties the application together. It owns the delegate and the status-bar icon updater, and builds
 * the scene by asking for the status-bar model, which builds the coordinator and its services. It
 * then reports launch, and on a main-loop task it sets up and starts the model.
 */
#include "Marlowind/App/Delegate/MarlowindApp.h"

#include <utility>

namespace mw {

MarlowindApp::MarlowindApp(fnd::MainLoop& mainLoop, std::shared_ptr<AppDelegateModelProtocol> model)
    : mainLoop_(mainLoop),
      delegate_(mainLoop, std::move(model)),
      statusBarIconUpdater_(std::make_shared<StatusBarIconUpdater>(mainLoop)) {}

void MarlowindApp::buildScene() {
    delegate_.viewModel()->statusBarViewModel();
}

void MarlowindApp::statusItemDidAppear() {
    // Later calls return at once, so set-up and start are queued no more than once.
    if (statusItemAppeared_) {
        return;
    }
    statusItemAppeared_ = true;
    std::weak_ptr<AppDelegateModelProtocol> weak = delegate_.viewModel();
    auto updater = statusBarIconUpdater_;
    mainLoop_.async([weak, updater] {
        if (auto model = weak.lock()) {
            model->setUp(updater);
            model->start();
        }
    });
}

void MarlowindApp::launch() {
    buildScene();
    delegate_.applicationDidFinishLaunching();
    statusItemDidAppear();
}

}  // namespace mw

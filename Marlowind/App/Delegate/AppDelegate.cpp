/*
 * Forwards desktop life-cycle callbacks to the application model. Launch completion runs later as
 * a main-loop task, while reopen and the sign-in session go straight through.
 */
#include "Marlowind/App/Delegate/AppDelegate.h"

#include <utility>

namespace mw {

AppDelegate::AppDelegate(fnd::MainLoop& mainLoop, std::shared_ptr<AppDelegateModelProtocol> model)
    : mainLoop_(mainLoop), viewModel_(std::move(model)) {}

void AppDelegate::applicationDidFinishLaunching() {
    std::weak_ptr<AppDelegateModelProtocol> weak = viewModel_;
    // The task holds a weak reference, so a model released before the task runs gets no call.
    mainLoop_.async([weak] {
        if (auto model = weak.lock()) {
            model->didFinishLaunching();
        }
    });
}

bool AppDelegate::applicationShouldHandleReopen() {
    viewModel_->reopen();
    return true;
}

void AppDelegate::handleSessionCallback(const std::string& sessionId) {
    viewModel_->handleSession(sessionId);
}

}  // namespace mw

#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Marlowind/App/Delegate/AppDelegateModelProtocol.h"

#include <memory>
#include <string>
#include <vector>

namespace mw {

// Receives the application's life-cycle callbacks from the desktop runtime and hands them to
// the application model.
//
// THREADING CONTRACT: main thread only.
class AppDelegate {
public:
    AppDelegate(fnd::MainLoop& mainLoop, std::shared_ptr<AppDelegateModelProtocol> viewModel);

    const std::shared_ptr<AppDelegateModelProtocol>& viewModel() const { return viewModel_; }

    // Launch finished: the model's didFinishLaunching() from a main-loop task.
    void applicationDidFinishLaunching();
    // The user opened the application again: the last screen comes back.
    bool applicationShouldHandleReopen();
    // Closing windows never ends the process: it lives in the status area.
    bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }
    // The sign-in callback: the session identifier it carries goes to the model.
    void handleSessionCallback(const std::string& sessionId);

private:
    fnd::MainLoop& mainLoop_;
    std::shared_ptr<AppDelegateModelProtocol> viewModel_;
};

}  // namespace mw

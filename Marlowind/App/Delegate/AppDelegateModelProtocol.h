#pragma once

#include "Marlowind/StatusBar/StatusBarIconUpdater.h"
#include "Marlowind/StatusBar/StatusBarViewModel.h"

#include <memory>
#include <string>

namespace mw {

// What the application delegate and the scene ask of the application model.
//
// THREADING CONTRACT: main thread only.
class AppDelegateModelProtocol {
public:
    virtual ~AppDelegateModelProtocol() = default;

    virtual void didFinishLaunching() = 0;
    virtual void setUp(std::shared_ptr<StatusBarIconUpdater> statusBarIconUpdater) = 0;
    virtual void start() = 0;
    virtual void reopen() = 0;
    // The session identifier from the sign-in callback.
    virtual void handleSession(const std::string& sessionId) = 0;
    virtual const std::shared_ptr<StatusBarViewModel>& statusBarViewModel() = 0;
};

}  // namespace mw

#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Reactive/Cancellable.h"
#include "Foundation/Reactive/PassthroughSubject.h"
#include "Marlowind/App/Coordinator/BaseCoordinatorProtocol.h"
#include "Marlowind/Permissions/PermissionsManagerProtocol.h"

#include <memory>

namespace mw {

// The permission window's model: one row per permission with its state and request button,
// and the continue button, usable once both are granted. Every permission signal redraws the
// window and, while screen recording is granted, brings the window back to the front (so a
// permission granted elsewhere shows up at once).
//
// THREADING CONTRACT: main thread only; the main loop must outlive the model.
class GrantAccessViewModel : public std::enable_shared_from_this<GrantAccessViewModel> {
public:
    // Built through make(): the subscription holds the model weakly.
    static std::shared_ptr<GrantAccessViewModel> make(
        fnd::MainLoop& mainLoop, std::shared_ptr<PermissionsManagerProtocol> permissionsManager,
        std::weak_ptr<BaseCoordinatorProtocol> coordinator);

    // The window must be drawn again.
    fnd::PassthroughSubject<bool> objectWillChange;

    PermissionsManagerProtocol& permissionsManager() const { return *permissionsManager_; }

    // The rows' states.
    bool isScreenRecordingGranted() const;
    bool isAccessibilityGranted() const;
    bool canContinue() const { return isScreenRecordingGranted() && isAccessibilityGranted(); }

    void requestScreenRecording();
    void requestAccessibility();
    // Closes the window and starts again; does nothing until both permissions are granted.
    void continueToRecording();

private:
    GrantAccessViewModel(fnd::MainLoop& mainLoop,
                         std::shared_ptr<PermissionsManagerProtocol> permissionsManager,
                         std::weak_ptr<BaseCoordinatorProtocol> coordinator);
    void permissionsChanged(bool changed);

    fnd::MainLoop& mainLoop_;
    std::shared_ptr<PermissionsManagerProtocol> permissionsManager_;
    std::weak_ptr<BaseCoordinatorProtocol> coordinator_;
    fnd::Cancellable subscription_;
};

}  // namespace mw

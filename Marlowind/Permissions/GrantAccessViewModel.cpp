/*
 * Backs the permission window. It builds the model, relays the manager's permission signals to it
 * through the main loop, and turns button presses into manager requests and coordinator calls.
 * Screen recording is read from the manager's polled flag and accessibility from its live check,
 * so a granted accessibility shows at once while screen recording waits for the next poll. Every
 * request and every true signal asks the window to redraw through objectWillChange. The
 * coordinator is held weakly and skipped once it is gone.
 */
#include "Marlowind/Permissions/GrantAccessViewModel.h"

#include <utility>

namespace mw {

std::shared_ptr<GrantAccessViewModel> GrantAccessViewModel::make(
    fnd::MainLoop& mainLoop, std::shared_ptr<PermissionsManagerProtocol> permissionsManager,
    std::weak_ptr<BaseCoordinatorProtocol> coordinator) {
    // The constructor is private, so make_shared cannot reach it and a plain new is used instead.
    std::shared_ptr<GrantAccessViewModel> model(
        new GrantAccessViewModel(mainLoop, std::move(permissionsManager), std::move(coordinator)));
    std::weak_ptr<GrantAccessViewModel> weak = model;
    fnd::MainLoop* loop = &mainLoop;
    model->subscription_ =
        model->permissionsManager_->permissionsUpdatePublisher().sink([weak, loop](bool changed) {
            // Each signal is posted to the main loop instead of being handled inside send. The
            // weak pointer lets a model destroyed before the task runs simply skip it.
            loop->async([weak, changed] {
                if (auto self = weak.lock()) {
                    self->permissionsChanged(changed);
                }
            });
        });
    return model;
}

GrantAccessViewModel::GrantAccessViewModel(
    fnd::MainLoop& mainLoop, std::shared_ptr<PermissionsManagerProtocol> permissionsManager,
    std::weak_ptr<BaseCoordinatorProtocol> coordinator)
    : mainLoop_(mainLoop),
      permissionsManager_(std::move(permissionsManager)),
      coordinator_(std::move(coordinator)) {}

bool GrantAccessViewModel::isScreenRecordingGranted() const {
    return permissionsManager_->isScreenRecordingGranted();
}

bool GrantAccessViewModel::isAccessibilityGranted() const {
    return permissionsManager_->isSilentAccessibilityGranted();
}

void GrantAccessViewModel::permissionsChanged(bool changed) {
    if (!changed) {
        return;
    }
    objectWillChange.send(true);
    // This is the polled flag, so the window comes to the front only once a poll has seen screen
    // recording granted.
    if (permissionsManager_->isScreenRecordingGranted()) {
        if (auto coordinator = coordinator_.lock()) {
            coordinator->showGrantAccess(true);
        }
    }
}

void GrantAccessViewModel::requestScreenRecording() {
    permissionsManager_->requestScreenRecordingAccess();
    objectWillChange.send(true);
}

void GrantAccessViewModel::requestAccessibility() {
    permissionsManager_->requestAccessibilityAccess(false);
    objectWillChange.send(true);
}

void GrantAccessViewModel::continueToRecording() {
    if (!canContinue()) {
        return;
    }
    if (auto coordinator = coordinator_.lock()) {
        coordinator->grantAccessCompleted();
    }
}

}  // namespace mw

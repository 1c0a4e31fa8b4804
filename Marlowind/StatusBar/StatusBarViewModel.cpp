/*
 * Runs the status item's menu: record actions and showing the upload are posted to the coordinator
 * on the main loop, update availability is read from the updater, and a progress closure turns
 * percentages into the sync text. Each update the updater publishes makes objectWillChange emit
 * true.
 */
#include "Marlowind/StatusBar/StatusBarViewModel.h"

#include <utility>

namespace mw {

StatusBarViewModel::StatusBarViewModel(
    fnd::MainLoop& mainLoop, std::weak_ptr<BaseCoordinatorProtocol> coordinator,
    std::shared_ptr<AuthorizationProtocol> authorizationService,
    std::shared_ptr<SoftwareUpdaterProtocol> softwareUpdaterService,
    std::function<void()> terminate)
    : mainLoop_(mainLoop),
      coordinator_(std::move(coordinator)),
      authorizationService_(std::move(authorizationService)),
      softwareUpdaterService_(std::move(softwareUpdaterService)),
      terminate_(std::move(terminate)) {
    // Without an updater there is no subscription, and hasAvailableUpdate stays false.
    if (softwareUpdaterService_) {
        // The subject lives in this object, so the receiver may use `this` while subscribed.
        updateSubscription_ = softwareUpdaterService_->currentUpdatePublisher().sink(
            [this](const std::shared_ptr<SoftwareUpdateModel>&) { objectWillChange.send(true); });
    }
}

bool StatusBarViewModel::hasAvailableUpdate() const {
    return softwareUpdaterService_ && softwareUpdaterService_->currentUpdate() != nullptr;
}

std::function<void(int)> StatusBarViewModel::uploadUpdater() {
    // weak_from_this is empty unless the model is owned by a shared_ptr; in that case the closure
    // does nothing.
    std::weak_ptr<StatusBarViewModel> weak = weak_from_this();
    return [weak](int percent) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        // Only 1 to 99 count as syncing: 42 shows "42%" followed by the syncing suffix, while 0,
        // 100 or any value out of range shows the synced key.
        if (percent >= 1 && percent <= 99) {
            self->syncText.send(std::to_string(percent) + "%" + kSyncingSuffix);
        } else {
            self->syncText.send(kSyncedKey);
        }
    };
}

void StatusBarViewModel::withCoordinator(std::function<void(BaseCoordinatorProtocol&)> action) {
    // Nothing is posted when the coordinator is already gone; it is checked again when the posted
    // action runs, since it may be destroyed in between.
    if (coordinator_.expired()) {
        return;
    }
    std::weak_ptr<BaseCoordinatorProtocol> weak = coordinator_;
    mainLoop_.async([weak, action = std::move(action)] {
        if (auto coordinator = weak.lock()) {
            action(*coordinator);
        }
    });
}

void StatusBarViewModel::showUploadIfSyncing() {
    // The upload window opens only while the upload entry is enabled.
    if (!isUploadEntryEnabled()) {
        return;
    }
    withCoordinator([](BaseCoordinatorProtocol& coordinator) { coordinator.showUpload(); });
}

void StatusBarViewModel::recordDisplay() {
    // Record modes go to the coordinator as numbers: 0 here, 1 for a window, 2 for an area.
    withCoordinator([](BaseCoordinatorProtocol& coordinator) { coordinator.selectRecordMode(0); });
}

void StatusBarViewModel::recordWindow() {
    withCoordinator([](BaseCoordinatorProtocol& coordinator) { coordinator.selectRecordMode(1); });
}

void StatusBarViewModel::recordArea() {
    withCoordinator([](BaseCoordinatorProtocol& coordinator) { coordinator.selectRecordMode(2); });
}

void StatusBarViewModel::checkForUpdates() {
    if (softwareUpdaterService_) {
        softwareUpdaterService_->checkForUpdates(false);
    }
}

void StatusBarViewModel::quit() {
    // Without a terminate function, quitting does nothing.
    if (terminate_) {
        terminate_();
    }
}

}  // namespace mw

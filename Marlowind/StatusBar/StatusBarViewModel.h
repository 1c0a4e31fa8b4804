#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Reactive/Cancellable.h"
#include "Foundation/Reactive/CurrentValueSubject.h"
#include "Foundation/Reactive/PassthroughSubject.h"
#include "Marlowind/App/Coordinator/BaseCoordinatorProtocol.h"
#include "Marlowind/Service/AuthorizationProtocol.h"
#include "Marlowind/Update/SoftwareUpdaterProtocol.h"

#include <functional>
#include <memory>
#include <string>

namespace mw {

// The status menu's model: the upload entry's text (synced, or the percentage while an upload
// runs), the upload-progress closure the coordinator hands to the upload window, and the menu
// actions. The record entries and the upload entry reach the coordinator from main-loop
// tasks; without a coordinator they do nothing.
//
// THREADING CONTRACT: main thread only; the main loop must outlive the model.
class StatusBarViewModel : public std::enable_shared_from_this<StatusBarViewModel> {
public:
    static constexpr const char* kSyncedKey = "statusbar.menu.synced";
    static constexpr const char* kSyncingSuffix = " statusbar.menu.syncing";

    // `terminate` ends the application (the quit entry).
    StatusBarViewModel(fnd::MainLoop& mainLoop, std::weak_ptr<BaseCoordinatorProtocol> coordinator,
                       std::shared_ptr<AuthorizationProtocol> authorizationService,
                       std::shared_ptr<SoftwareUpdaterProtocol> softwareUpdaterService,
                       std::function<void()> terminate = {});

    fnd::CurrentValueSubject<std::string> syncText{std::string(kSyncedKey)};
    // The menu must be drawn again (the updater published a new current update).
    fnd::PassthroughSubject<bool> objectWillChange;

    // Takes a percentage: 1 to 99 shows the syncing text, anything else the synced one.
    // Holds the view model weakly.
    std::function<void(int)> uploadUpdater();

    // The upload entry is disabled while it shows the synced text.
    bool isUploadEntryEnabled() const { return syncText.value() != kSyncedKey; }

    // The update entry ("statusbar.menu.updateAvailable") shows while the updater offers an
    // update (found by any check, until it is installed, dismissed or cancelled).
    static constexpr const char* kUpdateAvailableKey = "statusbar.menu.updateAvailable";
    bool hasAvailableUpdate() const;

    // Menu actions.
    void showUploadIfSyncing();
    void recordDisplay();
    void recordWindow();
    void recordArea();
    void checkForUpdates();
    void quit();

    const std::weak_ptr<BaseCoordinatorProtocol>& coordinator() const { return coordinator_; }

private:
    // Runs `action` with the coordinator from a main-loop task, when there is one.
    void withCoordinator(std::function<void(BaseCoordinatorProtocol&)> action);

    fnd::MainLoop& mainLoop_;
    std::weak_ptr<BaseCoordinatorProtocol> coordinator_;
    std::shared_ptr<AuthorizationProtocol> authorizationService_;
    std::shared_ptr<SoftwareUpdaterProtocol> softwareUpdaterService_;
    std::function<void()> terminate_;
    fnd::Cancellable updateSubscription_;
};

}  // namespace mw

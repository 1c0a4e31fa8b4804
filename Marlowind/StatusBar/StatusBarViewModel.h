#pragma once

#include "Foundation/Reactive/CurrentValueSubject.h"
#include "Marlowind/App/Coordinator/BaseCoordinatorProtocol.h"
#include "Marlowind/Service/AuthorizationProtocol.h"
#include "Marlowind/Update/SoftwareUpdaterProtocol.h"

#include <functional>
#include <memory>
#include <string>

namespace mw {

// The status menu's model. Placeholder shape: the upload entry's text and the upload-progress
// closure the coordinator hands to the upload window; the menu actions come with the status
// item.
//
// THREADING CONTRACT: main thread only.
class StatusBarViewModel : public std::enable_shared_from_this<StatusBarViewModel> {
public:
    StatusBarViewModel(std::weak_ptr<BaseCoordinatorProtocol> coordinator,
                       std::shared_ptr<AuthorizationProtocol> authorizationService,
                       std::shared_ptr<SoftwareUpdaterProtocol> softwareUpdaterService);

    fnd::CurrentValueSubject<std::string> syncText{std::string("statusbar.menu.synced")};

    // Takes a percentage: 1 to 99 shows the syncing text, anything else the synced one.
    // Holds the view model weakly.
    std::function<void(int)> uploadUpdater();

    const std::weak_ptr<BaseCoordinatorProtocol>& coordinator() const { return coordinator_; }

private:
    std::weak_ptr<BaseCoordinatorProtocol> coordinator_;
    std::shared_ptr<AuthorizationProtocol> authorizationService_;
    std::shared_ptr<SoftwareUpdaterProtocol> softwareUpdaterService_;
};

}  // namespace mw

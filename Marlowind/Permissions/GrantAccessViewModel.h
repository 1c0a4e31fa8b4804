#pragma once

#include "Marlowind/App/Coordinator/BaseCoordinatorProtocol.h"
#include "Marlowind/Permissions/PermissionsManagerProtocol.h"

#include <memory>

namespace mw {

// The permission window's model. Placeholder shape: its permissions manager and coordinator;
// the buttons and the permission watch come with the permissions flow.
//
// THREADING CONTRACT: main thread only.
class GrantAccessViewModel {
public:
    GrantAccessViewModel(std::shared_ptr<PermissionsManagerProtocol> permissionsManager,
                         std::weak_ptr<BaseCoordinatorProtocol> coordinator)
        : permissionsManager_(std::move(permissionsManager)),
          coordinator_(std::move(coordinator)) {}

    PermissionsManagerProtocol& permissionsManager() const { return *permissionsManager_; }

private:
    std::shared_ptr<PermissionsManagerProtocol> permissionsManager_;
    std::weak_ptr<BaseCoordinatorProtocol> coordinator_;
};

}  // namespace mw

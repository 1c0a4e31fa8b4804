#include "Marlowind/StatusBar/StatusBarViewModel.h"

#include <utility>

namespace mw {

StatusBarViewModel::StatusBarViewModel(
    std::weak_ptr<BaseCoordinatorProtocol> coordinator,
    std::shared_ptr<AuthorizationProtocol> authorizationService,
    std::shared_ptr<SoftwareUpdaterProtocol> softwareUpdaterService)
    : coordinator_(std::move(coordinator)),
      authorizationService_(std::move(authorizationService)),
      softwareUpdaterService_(std::move(softwareUpdaterService)) {}

std::function<void(int)> StatusBarViewModel::uploadUpdater() {
    std::weak_ptr<StatusBarViewModel> weak = weak_from_this();
    return [weak](int percent) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        if (percent >= 1 && percent <= 99) {
            self->syncText.send(std::to_string(percent) + "% statusbar.menu.syncing");
        } else {
            self->syncText.send("statusbar.menu.synced");
        }
    };
}

}  // namespace mw

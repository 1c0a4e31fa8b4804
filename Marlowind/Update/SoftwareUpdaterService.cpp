#include "Marlowind/Update/SoftwareUpdaterService.h"

namespace mw {

SoftwareUpdaterService::SoftwareUpdaterService(fnd::MainLoop& mainLoop, UpdaterFactory makeUpdater,
                                               UpdaterUserDriver::AlertPresenter showAlert,
                                               std::ostream& out)
    : makeUpdater_(std::move(makeUpdater)),
      updaterDelegate_(out),
      updaterUserDriver_(mainLoop, std::move(showAlert), out) {
    updaterUserDriver_.onUpdateReceived =
        [publisher = &currentUpdatePublisher_](const std::shared_ptr<SoftwareUpdateModel>& model) {
            publisher->send(model);
        };
}

void SoftwareUpdaterService::checkForUpdates(bool silent) {
    // A fresh updater would abandon the one that is downloading or installing the current
    // update (the toolbar's silent check comes every time the toolbar shows): that one goes on.
    if (const auto& model = updaterUserDriver_.currentModel;
        model && model->state.value().kind != SoftwareUpdateState::Kind::received &&
        model->state.value().kind != SoftwareUpdateState::Kind::error) {
        return;
    }
    updaterUserDriver_.isSilent = silent;
    // A fresh updater for every check; the previous one (and whatever it still had running)
    // goes first.
    updater_.reset();
    updater_ = makeUpdater_(updaterUserDriver_, updaterDelegate_);
    if (!updater_) {
        return;
    }
    updater_->setAutomaticallyChecksForUpdates(false);
    static_cast<void>(updater_->start());  // a failed start is ignored
    updater_->checkForUpdates();
}

void SoftwareUpdaterService::installUpdate() {
    const auto& model = updaterUserDriver_.currentModel;
    if (!model || !model->acceptBlock) {
        return;
    }
    auto accept = std::move(model->acceptBlock);
    model->acceptBlock = nullptr;
    accept(true);
}

void SoftwareUpdaterService::cancelUpdate() {
    std::shared_ptr<SoftwareUpdateModel> model = updaterUserDriver_.currentModel;
    if (!model) {
        return;
    }
    if (model->acceptBlock) {
        auto accept = std::move(model->acceptBlock);
        model->acceptBlock = nullptr;
        accept(false);
    }
    if (model->cancelBlock) {
        model->cancelBlock();
    }
    updaterUserDriver_.currentModel = nullptr;
    if (updaterUserDriver_.onUpdateReceived) {
        updaterUserDriver_.onUpdateReceived(nullptr);
    }
}

}  // namespace mw

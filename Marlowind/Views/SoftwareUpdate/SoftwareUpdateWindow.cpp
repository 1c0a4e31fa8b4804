/*
 * Owns the update view model and its view, and shows, hides or keeps the window in step with the
 * update the service publishes.
 */
#include "Marlowind/Views/SoftwareUpdate/SoftwareUpdateWindow.h"

namespace mw {

SoftwareUpdateWindow::SoftwareUpdateWindow(std::shared_ptr<SoftwareUpdaterProtocol> service)
    : viewModel_(std::make_shared<SoftwareUpdateViewModel>(service)),
      view_(std::make_unique<SoftwareUpdateView>(viewModel_)) {
    view_->setWindowFlag(Qt::Dialog);
    subscription_ = service->currentUpdatePublisher().sink(
        [this](const std::shared_ptr<SoftwareUpdateModel>& update) { follow(update); });
}

void SoftwareUpdateWindow::follow(const std::shared_ptr<SoftwareUpdateModel>& update) {
    // A repeat of the current update changes nothing, so the window is not raised again.
    if (update == viewModel_->softwareUpdateModel()) {
        return;
    }
    viewModel_->setSoftwareUpdateModel(update);
    if (!update) {
        view_->hide();
        return;
    }
    present();
}

void SoftwareUpdateWindow::present() {
    // With no update set, there is nothing to bring forward.
    if (!viewModel_->softwareUpdateModel()) {
        return;
    }
    view_->show();
    view_->raise();
    view_->activateWindow();
}

}  // namespace mw

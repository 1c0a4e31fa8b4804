/*
 * Keeps `content` in step with the shown update. Setting a model subscribes to its state and
 * rebuilds the content on each change. The update button asks the service to install, and the
 * other three buttons cancel through the service and drop the model.
 */
#include "Marlowind/Update/SoftwareUpdateViewModel.h"

namespace mw {

SoftwareUpdateViewModel::SoftwareUpdateViewModel(
    std::shared_ptr<SoftwareUpdaterProtocol> softwareUpdaterService)
    : softwareUpdaterService_(std::move(softwareUpdaterService)) {}

void SoftwareUpdateViewModel::setSoftwareUpdateModel(std::shared_ptr<SoftwareUpdateModel> model) {
    // Ends the old subscription before `model_` lets go of the model it watches.
    cancellable_ = fnd::Cancellable();
    model_ = std::move(model);
    if (!model_) {
        content.send(SoftwareUpdateViewContent{});
        return;
    }
    // The model outlives the subscription: the view model holds both and drops the
    // subscription first.
    SoftwareUpdateModel* watched = model_.get();
    cancellable_ = model_->state.sink([this, watched](const SoftwareUpdateState&) {
        content.send(SoftwareUpdateViewContent::of(watched));
    });
}

void SoftwareUpdateViewModel::updateTapped() {
    softwareUpdaterService_->installUpdate();
}

void SoftwareUpdateViewModel::dismissTapped() {
    cancelAndForget();
}

void SoftwareUpdateViewModel::cancelTapped() {
    cancelAndForget();
}

void SoftwareUpdateViewModel::closeTapped() {
    cancelAndForget();
}

void SoftwareUpdateViewModel::cancelAndForget() {
    softwareUpdaterService_->cancelUpdate();
    // Setting null sends empty content, so the window shows nothing.
    setSoftwareUpdateModel(nullptr);
}

}  // namespace mw

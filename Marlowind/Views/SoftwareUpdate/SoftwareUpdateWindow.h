#pragma once

#include <memory>

#include "Foundation/Reactive/Cancellable.h"
#include "Marlowind/Update/SoftwareUpdateViewModel.h"
#include "Marlowind/Views/SoftwareUpdate/SoftwareUpdateView.h"

namespace mw {

// The update window: comes up with the update the service publishes (found by a check from the
// menus or the toolbar's silent one), follows it through download, unpacking and installing,
// and goes when the update is dismissed, cancelled or closed.
//
// THREADING CONTRACT: GUI thread only; the service publishes on it.
class SoftwareUpdateWindow {
public:
    explicit SoftwareUpdateWindow(std::shared_ptr<SoftwareUpdaterProtocol> service);
    SoftwareUpdateWindow(const SoftwareUpdateWindow&) = delete;
    SoftwareUpdateWindow& operator=(const SoftwareUpdateWindow&) = delete;

    SoftwareUpdateView& view() { return *view_; }
    // Brings the window back to the front while an update is offered (the user closed it).
    void present();

private:
    void follow(const std::shared_ptr<SoftwareUpdateModel>& update);

    std::shared_ptr<SoftwareUpdateViewModel> viewModel_;
    std::unique_ptr<SoftwareUpdateView> view_;
    fnd::Cancellable subscription_;
};

}  // namespace mw

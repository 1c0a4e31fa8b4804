#pragma once

#include <memory>

#include "Foundation/Reactive/Cancellable.h"
#include "Foundation/Reactive/CurrentValueSubject.h"
#include "Marlowind/Update/SoftwareUpdateViewContent.h"
#include "Marlowind/Update/SoftwareUpdaterProtocol.h"

namespace mw {

// The update window's model: the update it shows and the window's buttons. Setting the model
// follows its state, so `content` changes (and the window redraws) on every state change.
//
// THREADING CONTRACT: main thread only.
class SoftwareUpdateViewModel {
public:
    explicit SoftwareUpdateViewModel(
        std::shared_ptr<SoftwareUpdaterProtocol> softwareUpdaterService);
    SoftwareUpdateViewModel(const SoftwareUpdateViewModel&) = delete;
    SoftwareUpdateViewModel& operator=(const SoftwareUpdateViewModel&) = delete;

    const std::shared_ptr<SoftwareUpdateModel>& softwareUpdateModel() const { return model_; }
    void setSoftwareUpdateModel(std::shared_ptr<SoftwareUpdateModel> model);

    // What the window shows now.
    fnd::CurrentValueSubject<SoftwareUpdateViewContent> content{SoftwareUpdateViewContent{}};

    void updateTapped();
    void dismissTapped();
    void cancelTapped();
    void closeTapped();

private:
    void cancelAndForget();

    std::shared_ptr<SoftwareUpdaterProtocol> softwareUpdaterService_;
    std::shared_ptr<SoftwareUpdateModel> model_;
    fnd::Cancellable cancellable_;
};

}  // namespace mw

#pragma once

#include "Marlowind/Update/SoftwareUpdaterProtocol.h"

namespace mw {

// The updater until the update feed is read: every check finds that this is the newest
// version, so there is never an update to install.
//
// THREADING CONTRACT: main thread only.
class NoUpdateSoftwareUpdater final : public SoftwareUpdaterProtocol {
public:
    const fnd::CurrentValueSubject<std::shared_ptr<SoftwareUpdateModel>>& currentUpdatePublisher()
        const override {
        return currentUpdate_;
    }
    std::shared_ptr<SoftwareUpdateModel> currentUpdate() const override { return nullptr; }
    void checkForUpdates(bool) override {}
    void installUpdate() override {}
    void cancelUpdate() override {}

private:
    fnd::CurrentValueSubject<std::shared_ptr<SoftwareUpdateModel>> currentUpdate_{nullptr};
};

}  // namespace mw

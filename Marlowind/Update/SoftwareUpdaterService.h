#pragma once

#include <functional>
#include <iosfwd>
#include <memory>

#include "Foundation/Concurrency/MainLoop.h"
#include "Marlowind/Update/Framework/UpdaterProtocol.h"
#include "Marlowind/Update/SoftwareUpdaterProtocol.h"
#include "Marlowind/Update/UpdaterDelegateAdapter.h"
#include "Marlowind/Update/UpdaterUserDriver.h"

namespace mw {

// The application's software update service: makes a fresh updater for every check, driven
// by its user driver and delegate adapter, and publishes the update the user driver received.
// While the current update downloads, unpacks or installs, checks are ignored: a fresh updater
// would abandon it.
//
// THREADING CONTRACT: main thread only; the publisher sends on the main thread.
class SoftwareUpdaterService final : public SoftwareUpdaterProtocol {
public:
    // Builds the updater for the running application with the given driver and delegate,
    // which outlive it.
    using UpdaterFactory =
        std::function<std::shared_ptr<UpdaterProtocol>(UserDriver&, UpdaterDelegate&)>;

    SoftwareUpdaterService(fnd::MainLoop& mainLoop, UpdaterFactory makeUpdater,
                           UpdaterUserDriver::AlertPresenter showAlert, std::ostream& out);

    using SoftwareUpdaterProtocol::checkForUpdates;

    const fnd::CurrentValueSubject<std::shared_ptr<SoftwareUpdateModel>>& currentUpdatePublisher()
        const override {
        return currentUpdatePublisher_;
    }
    std::shared_ptr<SoftwareUpdateModel> currentUpdate() const override {
        return updaterUserDriver_.currentModel;
    }
    void checkForUpdates(bool silent) override;
    void installUpdate() override;
    void cancelUpdate() override;

    const UpdaterDelegateAdapter& updaterDelegate() const { return updaterDelegate_; }
    const UpdaterUserDriver& updaterUserDriver() const { return updaterUserDriver_; }

private:
    fnd::CurrentValueSubject<std::shared_ptr<SoftwareUpdateModel>> currentUpdatePublisher_{nullptr};
    UpdaterFactory makeUpdater_;
    UpdaterDelegateAdapter updaterDelegate_;
    UpdaterUserDriver updaterUserDriver_;
    // Created at the first check; declared last so it goes before the driver and delegate it
    // uses.
    std::shared_ptr<UpdaterProtocol> updater_;
};

}  // namespace mw

#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "Foundation/Concurrency/MainLoop.h"
#include "Marlowind/Update/Framework/UserDriver.h"
#include "Marlowind/Update/SoftwareUpdateModel.h"

namespace mw {

// Turns the updater's calls into one observable SoftwareUpdateModel: a found update becomes
// the current model, the download and extraction move its state, a failure marks it, and a
// check that finds nothing clears it (telling the user unless the check was silent).
// Diagnostics go to `out` as one line each.
//
// THREADING CONTRACT: main thread only (the updater calls it there); the alert is shown from a
// task on the main loop.
class UpdaterUserDriver final : public UserDriver {
public:
    // Shows a modal alert whose message is the localised text of `messageKey`.
    using AlertPresenter = std::function<void(const std::string& messageKey)>;

    UpdaterUserDriver(fnd::MainLoop& mainLoop, AlertPresenter showAlert, std::ostream& out);

    // When true, a check that finds nothing is not reported to the user.
    bool isSilent = false;
    std::function<void(const std::shared_ptr<SoftwareUpdateModel>&)> onUpdateReceived;
    std::shared_ptr<SoftwareUpdateModel> currentModel;

    void showUpdatePermissionRequest(std::function<void(UpdatePermissionResponse)> reply) override;
    void showUserInitiatedUpdateCheck(std::function<void()> cancellation) override;
    void dismissUserInitiatedUpdateCheck() override;
    void showUpdateFound(const AppcastItem& item, UserUpdateState state,
                         std::function<void(UserUpdateChoice)> reply) override;
    void showUpdateReleaseNotes(const std::string& notes) override;
    void showUpdateReleaseNotesFailedToDownload(const UpdaterError& error) override;
    void showUpdateNotFound(const UpdaterError& error,
                            std::function<void()> acknowledgement) override;
    void showUpdaterError(const UpdaterError& error,
                          std::function<void()> acknowledgement) override;
    void showDownloadInitiated(std::function<void()> cancellation) override;
    void showDownloadDidReceiveExpectedContentLength(std::uint64_t expectedLength) override;
    void showDownloadDidReceiveData(std::uint64_t length) override;
    void showDownloadDidStartExtractingUpdate() override;
    void showExtractionReceivedProgress(double progress) override;
    void showReadyToInstallAndRelaunch(std::function<void(UserUpdateChoice)> reply) override;
    void showInstallingUpdate(bool applicationTerminated,
                              std::function<void()> retryTerminatingApplication) override;
    void showUpdateInstalledAndRelaunched(bool relaunched,
                                          std::function<void()> acknowledgement) override;
    void showUpdateInFocus() override;
    void dismissUpdateInstallation() override;

private:
    void publish(const std::shared_ptr<SoftwareUpdateModel>& model);
    void setState(SoftwareUpdateState state);

    fnd::MainLoop& mainLoop_;
    AlertPresenter showAlert_;
    std::ostream& out_;
    // Tells a queued alert whether the driver still exists.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mw

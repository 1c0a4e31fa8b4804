/*
 * Keeps one current SoftwareUpdateModel, which the found-update call creates and publishes. Later
 * download, extraction, install and error calls move that model through setState, which does
 * nothing while no model exists. A check that finds nothing clears the model and publishes null.
 * The permission request and the final install are answered at once, without a prompt, while the
 * user's install-or-dismiss choice goes back through the model's acceptBlock. The not-found alert
 * runs later on the main loop and is skipped once the driver is gone.
 */
#include "Marlowind/Update/UpdaterUserDriver.h"

#include <ostream>

namespace mw {
namespace {

// The way an optional text reads in the diagnostics: Optional("1.2.0"), or nil.
std::string optionalDescription(const std::optional<std::string>& text) {
    return text ? "Optional(\"" + *text + "\")" : "nil";
}

}  // namespace

UpdaterUserDriver::UpdaterUserDriver(fnd::MainLoop& mainLoop, AlertPresenter showAlert,
                                     std::ostream& out)
    : mainLoop_(mainLoop), showAlert_(std::move(showAlert)), out_(out) {}

void UpdaterUserDriver::showUpdatePermissionRequest(
    std::function<void(UpdatePermissionResponse)> reply) {
    // Replies synchronously with both flags false, so the updater gets its answer without any
    // prompt.
    reply(UpdatePermissionResponse{false, false});
}

// These calls need nothing shown here. Any callback they carry is dropped without being called.
void UpdaterUserDriver::showUserInitiatedUpdateCheck(std::function<void()> /*cancellation*/) {}
void UpdaterUserDriver::dismissUserInitiatedUpdateCheck() {}
void UpdaterUserDriver::showUpdateReleaseNotes(const std::string& /*notes*/) {}
void UpdaterUserDriver::showUpdateInFocus() {}
void UpdaterUserDriver::dismissUpdateInstallation() {}
void UpdaterUserDriver::showInstallingUpdate(bool /*applicationTerminated*/,
                                             std::function<void()> /*retry*/) {}
void UpdaterUserDriver::showUpdateInstalledAndRelaunched(bool /*relaunched*/,
                                                         std::function<void()> /*ack*/) {}

void UpdaterUserDriver::showUpdateFound(const AppcastItem& item, UserUpdateState /*state*/,
                                        std::function<void(UserUpdateChoice)> reply) {
    auto model = std::make_shared<SoftwareUpdateModel>();
    model->isMajor = item.isCritical;
    model->version = item.versionString;
    model->contentLength = item.contentLength;
    model->title = item.title;
    model->notes = item.releaseNotesUrl;
    model->date = item.date;
    // The reply is moved into the block, so the updater's choice arrives only when the UI calls
    // acceptBlock: true installs and false dismisses.
    model->acceptBlock = [reply = std::move(reply)](bool install) {
        reply(install ? UserUpdateChoice::install : UserUpdateChoice::dismiss);
    };
    // Set before publish, so a subscriber that reads currentModel inside onUpdateReceived already
    // sees the new model.
    currentModel = model;
    publish(model);
    out_ << "Received update: " << optionalDescription(model->version) << std::endl;
}

void UpdaterUserDriver::showUpdateReleaseNotesFailedToDownload(const UpdaterError& error) {
    out_ << "showUpdateReleaseNotesFailedToDownloadWithError: " << error.description << std::endl;
}

void UpdaterUserDriver::showUpdateNotFound(const UpdaterError& error,
                                           std::function<void()> /*acknowledgement*/) {
    currentModel = nullptr;
    publish(nullptr);
    out_ << "showUpdateNotFoundWithError: " << error.description << std::endl;
    if (isSilent) {
        return;
    }
    // Captures a weak reference and a copy of the presenter instead of this. Once the driver is
    // destroyed, alive_ is released, lock() yields null and the queued task shows nothing.
    mainLoop_.async([alive = std::weak_ptr<bool>(alive_), show = showAlert_] {
        if (alive.lock() && show) {
            show("softwareupdater.desc.noupdates");
        }
    });
}

void UpdaterUserDriver::showUpdaterError(const UpdaterError& error,
                                         std::function<void()> /*acknowledgement*/) {
    out_ << "showUpdaterError: " << error.description << std::endl;
    // An error that comes before any update was found is only logged, because there is no model to
    // mark.
    if (currentModel) {
        setState(SoftwareUpdateState::failed(error));
    }
}

void UpdaterUserDriver::showDownloadInitiated(std::function<void()> cancellation) {
    if (!currentModel) {
        return;
    }
    // Kept on the model so the UI can stop the download. The progress restarts at zero.
    currentModel->cancelBlock = std::move(cancellation);
    setState(SoftwareUpdateState::downloading(0.0));
}

void UpdaterUserDriver::showDownloadDidReceiveExpectedContentLength(std::uint64_t) {}

void UpdaterUserDriver::showDownloadDidReceiveData(std::uint64_t length) {
    if (!currentModel) {
        return;
    }
    currentModel->receivedDataLength += length;
    // Bytes add up across calls. With a 2000-byte content length, chunks of 500 and 500 give 0.25
    // then 0.5. A missing or zero length keeps the fraction at 0 instead of dividing by zero.
    const std::uint64_t total = currentModel->contentLength.value_or(0);
    const double fraction = total == 0 ? 0.0
                                       : static_cast<double>(currentModel->receivedDataLength) /
                                             static_cast<double>(total);
    setState(SoftwareUpdateState::downloading(fraction));
}

void UpdaterUserDriver::showDownloadDidStartExtractingUpdate() {
    setState(SoftwareUpdateState::extracting(0.0));
}

void UpdaterUserDriver::showExtractionReceivedProgress(double progress) {
    setState(SoftwareUpdateState::extracting(progress));
}

void UpdaterUserDriver::showReadyToInstallAndRelaunch(std::function<void(UserUpdateChoice)> reply) {
    // Accepts the install without asking the user, then moves the model to installing.
    reply(UserUpdateChoice::install);
    setState(SoftwareUpdateState::installing());
}

void UpdaterUserDriver::publish(const std::shared_ptr<SoftwareUpdateModel>& model) {
    if (onUpdateReceived) {
        onUpdateReceived(model);
    }
}

// Every state change passes through here, so progress and failure calls that arrive with no
// current model change nothing.
void UpdaterUserDriver::setState(SoftwareUpdateState state) {
    if (currentModel) {
        currentModel->state.send(std::move(state));
    }
}

}  // namespace mw

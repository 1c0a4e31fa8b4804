/*
 * Drives the upload window: it lists the workspaces, builds one upload attempt per press from the
 * recorded item, and turns the service's asynchronous answers into subject updates that the window
 * observes. make() builds the model and asks for workspaces. upload() creates the recording on the
 * service, recordingCreated() sends its files, and uploadProgressed() and uploadReported() report
 * back until the final report clears the attempt. The attempt number attempt_ ties every callback
 * to the attempt that started it. A callback from an earlier attempt may still end its own run,
 * but it changes the form only while its number is current.
 */
#include "Marlowind/Upload/UploadViewModel.h"

#include "Marlowind/Service/Upload/EditorAddress.h"
#include "Marlowind/Service/Upload/UploadAddress.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace mw {

std::shared_ptr<UploadViewModel> UploadViewModel::make(
    std::weak_ptr<BaseCoordinatorProtocol> coordinator,
    std::shared_ptr<StatusBarIconUpdater> statusBarIconUpdater, UploadUpdater uploadUpdater,
    UploadEnvironment environment) {
    // The workspace fetch runs only after the shared_ptr exists, because weak_from_this() returns
    // an empty pointer inside the constructor and the callback would then never reach the model.
    auto model = std::make_shared<UploadViewModel>(
        Passkey{}, std::move(coordinator), std::move(statusBarIconUpdater),
        std::move(uploadUpdater), std::move(environment));
    model->fetchWorkspaces();
    return model;
}

UploadViewModel::UploadViewModel(Passkey, std::weak_ptr<BaseCoordinatorProtocol> coordinator,
                                 std::shared_ptr<StatusBarIconUpdater> statusBarIconUpdater,
                                 UploadUpdater uploadUpdater, UploadEnvironment environment)
    : coordinator_(std::move(coordinator)),
      statusBarIconUpdater_(std::move(statusBarIconUpdater)),
      uploadUpdater_(std::move(uploadUpdater)),
      environment_(std::move(environment)) {
    // makeUploadService is optional; without it uploadService_ stays null, and every path below
    // treats that as a failed answer.
    if (environment_.makeUploadService) {
        uploadService_ = environment_.makeUploadService();
    }
    // Both subjects belong to this model: the token ends before they do.
    stateSubscription_ = state.sink([this](StateMode mode) {
        // While the window is hidden, only the latest mode is kept, so idle then processing leaves
        // processing to be shown later.
        if (windowHidden_) {
            stateInBackground_ = mode;
        } else {
            shownState.send(mode);
        }
    });
}

// Workspaces.

void UploadViewModel::fetchWorkspaces() {
    // Without a service, the empty list puts the placeholder workspace in place, so canUpload()
    // stays false.
    if (!uploadService_) {
        workspacesArrived({});
        return;
    }
    std::weak_ptr<UploadViewModel> weak = weak_from_this();
    uploadService_->fetchWorkspaces(
        [weak](const std::optional<std::vector<UploadWorkspaceInfoDto>>& workspaces) {
            if (const auto self = weak.lock()) {
                // A failed fetch (nullopt) counts as an empty list.
                self->workspacesArrived(workspaces.value_or(std::vector<UploadWorkspaceInfoDto>{}));
            }
        });
}

void UploadViewModel::workspacesArrived(const std::vector<UploadWorkspaceInfoDto>& workspaces) {
    // Each answer replaces the current workspace with the list's first entry, or with the
    // placeholder when the list is empty.
    currentWorkspace.send(workspaces.empty() ? placeholderWorkspace() : workspaces.front());
    workspacesUpdater.send(workspaces);
}

void UploadViewModel::chooseWorkspace(const UploadWorkspaceInfoDto& workspace) {
    currentWorkspace.send(workspace);
}

// The recording and its upload.

void UploadViewModel::setRecordedItem(const RecordedDto& item) {
    fetchWorkspaces();
    recordedDto = item;
    // For example, if an upload runs as attempt 2, this makes attempt_ 3. Its later reports fail
    // the id == attempt_ checks and leave the new form alone.
    ++attempt_;  // whatever still reports belongs to the previous recording
    reportProgress(0);
    state.send(StateMode::idle);
    name.send(std::string());
}

bool UploadViewModel::canUpload() const {
    // running_ stays set until the final report, so a second press cannot start while the previous
    // attempt's files still report.
    return currentWorkspace.value() != placeholderWorkspace() &&
           state.value() != StateMode::processing && !running_;
}

void UploadViewModel::upload() {
    if (!canUpload()) {
        return;
    }
    reportProgress(0);
    state.send(StateMode::processing);
    if (statusBarIconUpdater_) {
        statusBarIconUpdater_->setUploading(true);
    }
    if (!recordedDto) {
        return;
    }
    recordedDto->uploadItem.title = name.value();
    recordedDto->uploadItem.type = std::string(rawValue(captureType.value()));
    // The item and workspace uid are copied into the attempt, so later edits to the form or a new
    // recorded item do not change what this attempt uploads or deletes.
    running_ = Attempt{++attempt_, *recordedDto, currentWorkspace.value().uid, 0};
    const std::uint64_t id = running_->id;
    if (!uploadService_) {
        // With no service, this goes straight to the refused path, so the state becomes error and
        // the icon stops.
        recordingCreated(id, std::nullopt);
        return;
    }
    std::weak_ptr<UploadViewModel> weak = weak_from_this();
    uploadService_->createRecording(running_->item.uploadItem, running_->workspaceUid,
                                    [weak, id](const std::optional<UploadFilesInfoDto>& answer) {
                                        if (const auto self = weak.lock()) {
                                            self->recordingCreated(id, answer);
                                        }
                                    });
}

void UploadViewModel::recordingCreated(std::uint64_t id,
                                       const std::optional<UploadFilesInfoDto>& answer) {
    // Drops answers for any attempt other than the running one.
    if (!running_ || running_->id != id) {
        return;
    }
    // False when setRecordedItem() ran after this upload started; the attempt still finishes, but
    // the form is left alone.
    const bool shown = id == attempt_;
    if (!answer) {
        // Clearing the attempt here lets canUpload() accept "Try again" at once.
        running_.reset();
        if (shown) {
            uploadedRecording.send(std::nullopt);
            state.send(StateMode::error);
        }
        stopIconAnimation();
        // A refused create-recording ends the session: the user signs in again, and the
        // recording waits in its folder for "Try again".
        if (environment_.hasSession && !environment_.hasSession()) {
            coordinate(
                [](BaseCoordinatorProtocol& coordinator) { coordinator.showAuthorization(); });
        }
        return;
    }
    if (shown) {
        uploadedRecording.send(answer);
    }
    // The service reports once per file it has no address for, then gives a final report. For
    // example, if 1 of 3 files lacks an address, this is 1: the first report decrements it to 0
    // and the second report is final.
    running_->earlyReportsLeft =
        filesWithoutUploadAddress(running_->item.uploadItem, answer->uploads).size();
    std::weak_ptr<UploadViewModel> weak = weak_from_this();
    uploadService_->uploadFiles(
        running_->item.url, running_->item.uploadItem, answer->uploads,
        [weak, id](bool success) {
            if (const auto self = weak.lock()) {
                self->uploadReported(id, success);
            }
        },
        [weak, id](int percent) {
            if (const auto self = weak.lock()) {
                self->uploadProgressed(id, percent);
            }
        });
}

void UploadViewModel::uploadProgressed(std::uint64_t id, int percent) {
    // Progress of an attempt replaced by a new recording is ignored.
    if (id != attempt_) {
        return;
    }
    // 100 is shown only once the final report says every file arrived.
    reportProgress(std::min(percent, 99));
}

void UploadViewModel::uploadReported(std::uint64_t id, bool success) {
    if (!running_ || running_->id != id) {
        return;
    }
    const bool isFinal = running_->earlyReportsLeft == 0;
    if (!isFinal) {
        --running_->earlyReportsLeft;
    }
    // Each report, early ones included, sets 100 and the result state while the attempt is
    // current. A failed early report therefore shows error.
    if (id == attempt_) {
        reportProgress(100);
        state.send(success ? StateMode::complete : StateMode::error);
    }
    if (isFinal) {
        // The path is copied before running_ is reset, because the reset destroys the item that
        // holds the URL.
        const std::filesystem::path folder = running_->item.url;
        running_.reset();
        if (success) {
            // Every file is on the service now; a folder that cannot go stays (nothing is lost).
            std::error_code ignored;
            // The error_code overload keeps a failed removal from throwing.
            std::filesystem::remove_all(folder, ignored);
        }
    }
    stopIconAnimation();
}

// Sends one value to three outputs. For example, 45 sends 45 to progress and uploadUpdater_, and
// 0.45 to displayProgress.
void UploadViewModel::reportProgress(int percent) {
    progress.send(percent);
    if (uploadUpdater_) {
        uploadUpdater_(percent);
    }
    displayProgress.send(static_cast<double>(percent) / 100.0);
}

void UploadViewModel::stopIconAnimation() {
    if (statusBarIconUpdater_) {
        statusBarIconUpdater_->setUploading(false);
    }
}

// Leaving the window.

void UploadViewModel::cancel() {
    // cancel() and newRecording() differ only in the second argument to showRecordSelection.
    coordinate([](BaseCoordinatorProtocol& coordinator) {
        coordinator.closeUpload();
        coordinator.showRecordSelection(true, false);
    });
}

void UploadViewModel::newRecording() {
    coordinate([](BaseCoordinatorProtocol& coordinator) {
        coordinator.closeUpload();
        coordinator.showRecordSelection(true, true);
    });
}

void UploadViewModel::launchEditor() {
    const auto workspace = currentWorkspace.value();
    const auto recording = uploadedRecording.value();
    // Needs a real workspace and a recording that the service has answered with; otherwise nothing
    // opens.
    if (workspace == placeholderWorkspace() || !recording || !environment_.openUrl) {
        return;
    }
    environment_.openUrl(editorAddress(*recording, workspace.uid, environment_.webAppBaseAddress));
}

void UploadViewModel::setWindowHidden(bool hidden) {
    windowHidden_ = hidden;
    if (!hidden && stateInBackground_) {
        const StateMode held = *stateInBackground_;
        // The held mode is cleared before it is sent, so it is delivered only once.
        stateInBackground_.reset();
        shownState.send(held);
    }
}

void UploadViewModel::coordinate(const std::function<void(BaseCoordinatorProtocol&)>& action) {
    // The coordinator is held weakly; once it is gone, the action is skipped.
    if (const auto coordinator = coordinator_.lock()) {
        action(*coordinator);
    }
}

}  // namespace mw

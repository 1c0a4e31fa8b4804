#pragma once

#include "Foundation/Reactive/CurrentValueSubject.h"
#include "Foundation/Reactive/PassthroughSubject.h"
#include "Marlowind/App/Coordinator/BaseCoordinatorProtocol.h"
#include "Marlowind/Service/RecordedDto.h"
#include "Marlowind/Service/Upload/UploadServiceProtocol.h"
#include "Marlowind/Service/UploadFilesInfoDto.h"
#include "Marlowind/Service/UploadWorkspaceInfoDto.h"
#include "Marlowind/StatusBar/StatusBarIconUpdater.h"
#include "Marlowind/Upload/CaptureType.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mw {

// What the upload window needs from the application: the upload service (one per model),
// how an address is opened in the browser, the web app's base address, and whether a session
// is stored (a failed create-recording signs the user out).
//
// THREADING CONTRACT: plain value; the functions are called on the main thread.
struct UploadEnvironment {
    std::function<std::shared_ptr<UploadServiceProtocol>()> makeUploadService;
    std::function<void(const std::string&)> openUrl;
    std::string webAppBaseAddress;
    std::function<bool()> hasSession;
};

// The upload window's model: the recording's name, its kind and workspace, the upload with its
// progress (also shown by the status item), the error with "Try again", and the completion
// from which the web editor opens. The recording's folder is deleted only after every file
// arrived; after a failure it stays for the next attempt.
//
// While the window is hidden a change of state is held back (`shownState` keeps the last
// screen) and shown when the window comes back.
//
// Made with make(): service callbacks hold the model weakly and do nothing once it is gone.
//
// THREADING CONTRACT: main thread only; the service's completions arrive on the main loop.
class UploadViewModel : public std::enable_shared_from_this<UploadViewModel> {
    struct Passkey {};

public:
    enum class StateMode { preparing, idle, processing, error, complete, editing };

    static std::shared_ptr<UploadViewModel> make(
        std::weak_ptr<BaseCoordinatorProtocol> coordinator,
        std::shared_ptr<StatusBarIconUpdater> statusBarIconUpdater, UploadUpdater uploadUpdater,
        UploadEnvironment environment);
    UploadViewModel(Passkey, std::weak_ptr<BaseCoordinatorProtocol> coordinator,
                    std::shared_ptr<StatusBarIconUpdater> statusBarIconUpdater,
                    UploadUpdater uploadUpdater, UploadEnvironment environment);
    UploadViewModel(const UploadViewModel&) = delete;
    UploadViewModel& operator=(const UploadViewModel&) = delete;

    // The workspace every model starts with and keeps while the service lists none.
    static UploadWorkspaceInfoDto placeholderWorkspace() { return {"", "-1"}; }

    fnd::CurrentValueSubject<CaptureType> captureType{CaptureType::productHowTo};
    fnd::CurrentValueSubject<std::string> name{std::string()};
    fnd::CurrentValueSubject<StateMode> state{StateMode::idle};
    fnd::CurrentValueSubject<double> displayProgress{0.0};
    fnd::CurrentValueSubject<int> progress{0};
    fnd::CurrentValueSubject<UploadWorkspaceInfoDto> currentWorkspace{placeholderWorkspace()};
    fnd::CurrentValueSubject<std::optional<UploadFilesInfoDto>> uploadedRecording{std::nullopt};
    // Every list the service answers with (empty after a failure).
    fnd::CurrentValueSubject<std::vector<UploadWorkspaceInfoDto>> workspacesUpdater{{}};
    // The screen the window shows: `state`, except that changes made while the window is
    // hidden wait until it is shown again.
    fnd::CurrentValueSubject<StateMode> shownState{StateMode::idle};

    std::optional<RecordedDto> recordedDto;

    // A finished recording to upload: the form starts again (name empty; kind and workspace
    // kept) and the workspaces are asked for again.
    void setRecordedItem(const RecordedDto& item);
    // The upload button and "Try again". Does nothing without a workspace, while an upload
    // runs, or while the previous attempt has not given its final report.
    void upload();
    void cancel();
    void newRecording();
    // Opens the recording's editor page once the recording exists on the service.
    void launchEditor();
    // The workspace picker's choice, an entry of the last list.
    void chooseWorkspace(const UploadWorkspaceInfoDto& workspace);

    // Whether the upload button does something now.
    bool canUpload() const;
    // Whether an attempt is under way: from the upload button to the final report.
    bool isUploading() const { return running_.has_value(); }
    // The window's hidden flag (from its state observer).
    void setWindowHidden(bool hidden);

private:
    void fetchWorkspaces();
    void workspacesArrived(const std::vector<UploadWorkspaceInfoDto>& workspaces);
    void recordingCreated(std::uint64_t attempt, const std::optional<UploadFilesInfoDto>& answer);
    void uploadProgressed(std::uint64_t attempt, int percent);
    void uploadReported(std::uint64_t attempt, bool success);
    void stopIconAnimation();
    void reportProgress(int percent);
    void coordinate(const std::function<void(BaseCoordinatorProtocol&)>& action);

    std::weak_ptr<BaseCoordinatorProtocol> coordinator_;
    std::shared_ptr<StatusBarIconUpdater> statusBarIconUpdater_;
    UploadUpdater uploadUpdater_;
    UploadEnvironment environment_;
    std::shared_ptr<UploadServiceProtocol> uploadService_;
    bool windowHidden_ = false;
    std::optional<StateMode> stateInBackground_;
    fnd::Cancellable stateSubscription_;
    // One press of upload, from create-recording to the final report. A new recorded item
    // starts a new attempt number, so that a late report of the previous recording neither
    // changes the form nor deletes the new recording's folder.
    struct Attempt {
        std::uint64_t id = 0;
        RecordedDto item;
        std::string workspaceUid;
        // Files the service has no address for are reported failed before the final report.
        std::size_t earlyReportsLeft = 0;
    };
    std::optional<Attempt> running_;
    std::uint64_t attempt_ = 0;
};

}  // namespace mw

#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Marlowind/Update/Framework/AppcastItem.h"
#include "Marlowind/Update/UpdaterError.h"

namespace mw {

// What the user decides about a found update.
enum class UserUpdateChoice { skip, install, dismiss };

// How far a found update has come when it is shown, and whether the user asked for the check.
struct UserUpdateState {
    enum class Stage { notDownloaded, downloaded, installing };
    Stage stage = Stage::notDownloaded;
    bool userInitiated = false;
};

// Whether the updater may check on its own schedule and send a system profile.
struct UpdatePermissionResponse {
    bool automaticUpdateChecks = false;
    bool sendSystemProfile = false;
};

// Everything the updater shows or asks, in the order it happens; the application answers with
// its own windows. Replies may be called later, but at most once, on the main thread.
//
// THREADING CONTRACT: the updater calls every method on the main thread.
class UserDriver {
public:
    virtual ~UserDriver() = default;

    virtual void showUpdatePermissionRequest(
        std::function<void(UpdatePermissionResponse)> reply) = 0;
    virtual void showUserInitiatedUpdateCheck(std::function<void()> cancellation) = 0;
    virtual void dismissUserInitiatedUpdateCheck() = 0;
    virtual void showUpdateFound(const AppcastItem& item, UserUpdateState state,
                                 std::function<void(UserUpdateChoice)> reply) = 0;
    virtual void showUpdateReleaseNotes(const std::string& notes) = 0;
    virtual void showUpdateReleaseNotesFailedToDownload(const UpdaterError& error) = 0;
    virtual void showUpdateNotFound(const UpdaterError& error,
                                    std::function<void()> acknowledgement) = 0;
    virtual void showUpdaterError(const UpdaterError& error,
                                  std::function<void()> acknowledgement) = 0;
    virtual void showDownloadInitiated(std::function<void()> cancellation) = 0;
    virtual void showDownloadDidReceiveExpectedContentLength(std::uint64_t expectedLength) = 0;
    virtual void showDownloadDidReceiveData(std::uint64_t length) = 0;
    virtual void showDownloadDidStartExtractingUpdate() = 0;
    virtual void showExtractionReceivedProgress(double progress) = 0;
    virtual void showReadyToInstallAndRelaunch(std::function<void(UserUpdateChoice)> reply) = 0;
    virtual void showInstallingUpdate(bool applicationTerminated,
                                      std::function<void()> retryTerminatingApplication) = 0;
    virtual void showUpdateInstalledAndRelaunched(bool relaunched,
                                                  std::function<void()> acknowledgement) = 0;
    virtual void showUpdateInFocus() = 0;
    virtual void dismissUpdateInstallation() = 0;
};

}  // namespace mw

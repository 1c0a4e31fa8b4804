#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Concurrency/SerialQueue.h"
#include "Marlowind/Service/Http/HttpSession.h"
#include "Marlowind/Update/Framework/AppcastItem.h"
#include "Marlowind/Update/Framework/ApplicationLauncher.h"
#include "Marlowind/Update/Framework/ArchiveDownloader.h"
#include "Marlowind/Update/Framework/Ed25519.h"
#include "Marlowind/Update/Framework/InstallLocation.h"
#include "Marlowind/Update/Framework/UpdaterDelegate.h"
#include "Marlowind/Update/Framework/UpdaterProtocol.h"
#include "Marlowind/Update/Framework/UserDriver.h"

namespace mw {

// The updater: reads the feed the delegate names, offers the newest release newer than the
// running version through the user driver, and on the user's word downloads its archive to a
// private folder, checks its Ed25519 signature against the application's key before opening
// it, unpacks it into a fresh folder beside the installed versions, switches `current` to it
// and starts it. A new version that does not take over is rolled back and reported; one that
// does ends this process through `terminate`.
//
// Heavy work (signature, unpacking, installing, rolling back) runs on the queue
// "UpdaterQueue"; every user-driver and delegate call is made on the main loop. Destroying the
// updater abandons what is under way: the download stops and its file goes, an unpacked folder
// that was not installed goes, and no further call is made.
//
// THREADING CONTRACT: main thread only. The user driver, delegate and main loop must outlive
// the updater.
class AppcastUpdater final : public UpdaterProtocol,
                             public std::enable_shared_from_this<AppcastUpdater> {
public:
    struct Configuration {
        std::string runningVersion;
        std::optional<std::string> systemVersion;  // compared with an item's minimum
        std::optional<Ed25519::PublicKey> publicKey;
        std::filesystem::path installRoot;
        std::filesystem::path downloadParent;  // private download folders are made here
        std::string defaultFeedUrl;            // when the delegate names none
    };
    struct Services {
        fnd::MainLoop* mainLoop = nullptr;
        std::shared_ptr<HttpSession> http;
        std::shared_ptr<ArchiveDownloader> downloader;
        std::shared_ptr<ApplicationLauncher> launcher;
        std::function<void()> terminate;  // the new version took over: end this one
    };

    static std::shared_ptr<AppcastUpdater> make(UserDriver& userDriver, UpdaterDelegate& delegate,
                                                Configuration configuration, Services services);
    ~AppcastUpdater() override;
    AppcastUpdater(const AppcastUpdater&) = delete;
    AppcastUpdater& operator=(const AppcastUpdater&) = delete;

    void setAutomaticallyChecksForUpdates(bool automatically) override;
    std::optional<UpdaterError> start() override;
    void checkForUpdates() override;

    // The newest usable item newer than `runningVersion`; absent when there is none.
    static std::optional<AppcastItem> bestItem(const std::vector<AppcastItem>& items,
                                               const std::string& runningVersion,
                                               const std::optional<std::string>& systemVersion);

private:
    enum class Stage {
        idle,
        checking,
        awaitingChoice,
        downloading,
        preparing,
        awaitingInstall,
        installing,
        finished
    };

    AppcastUpdater(UserDriver& userDriver, UpdaterDelegate& delegate, Configuration configuration,
                   Services services);

    void onFeed(const DataResponse& response);
    void onChoice(UserUpdateChoice choice);
    void startDownload();
    void cancelDownload();
    void onDownloadFinished(const std::optional<std::string>& failure);
    void prepare();
    void onPrepared(const std::filesystem::path& staging);
    void onInstallChoice(UserUpdateChoice choice, const std::filesystem::path& staging);
    void onInstalled(const InstallLocation::Installed& installed);
    void onLaunched(const InstallLocation::Installed& installed,
                    const std::optional<std::string>& failure);
    void fail(UpdaterError::Code code, const std::string& description);
    void finish();
    void removeDownloadFolder();
    // Runs `step` on the main loop if the updater is still there.
    std::function<void(std::function<void(AppcastUpdater&)>)> poster();

    UserDriver& userDriver_;
    UpdaterDelegate& delegate_;
    const Configuration configuration_;
    Services services_;
    Stage stage_ = Stage::idle;
    bool automaticallyChecks_ = false;
    std::optional<AppcastItem> item_;
    std::filesystem::path downloadFolder_;
    RequestHandle feedRequest_;
    std::unique_ptr<ArchiveDownload> download_;
    std::shared_ptr<std::atomic<bool>> abandoned_ = std::make_shared<std::atomic<bool>>(false);
    // Last: goes first, finishing (or skipping) its tasks while the rest is still there.
    std::unique_ptr<fnd::SerialQueue> worker_;
};

}  // namespace mw

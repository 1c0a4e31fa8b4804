/*
 * Runs one update from feed check to relaunch as a chain of main-loop steps, each gated on
 * `stage_` so that a late, repeated or cancelled callback does nothing. Callbacks hold only a weak
 * pointer. Work from the download handlers and the `worker_` queue returns through `poster()`,
 * which drops it once the updater is gone or abandoned. `item_` is fixed when the feed is read and
 * supplies the download, signature check and install, while `downloadFolder_` holds the archive
 * until it is unpacked or a step fails.
 */
#include "Marlowind/Update/Framework/AppcastUpdater.h"

#include <stdlib.h>

#include "Marlowind/Update/Framework/AppcastParser.h"
#include "Marlowind/Update/Framework/ArchiveExtractor.h"
#include "Marlowind/Update/Framework/VersionComparator.h"

namespace mw {
namespace fs = std::filesystem;
namespace {

// mkdtemp rewrites the six X characters inside the buffer of `pattern`, so on success `pattern`
// names the folder it made. An error from create_directories is ignored because mkdtemp then fails
// too, and the caller reports it.
std::optional<fs::path> makePrivateFolder(const fs::path& parent) {
    std::error_code error;
    fs::create_directories(parent, error);
    std::string pattern = (parent / "marlowind-update-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {  // 0700
        return std::nullopt;
    }
    return fs::path(pattern);
}

// Skips an empty path so a cleared `downloadFolder_` is a no-op, and ignores errors so cleanup on
// a failure path never throws.
void removeQuietly(const fs::path& path) {
    if (!path.empty()) {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
}

}  // namespace

// The constructor is private and callbacks rely on weak_from_this(), so instances are made only
// here, always owned by a shared_ptr.
std::shared_ptr<AppcastUpdater> AppcastUpdater::make(UserDriver& userDriver,
                                                     UpdaterDelegate& delegate,
                                                     Configuration configuration,
                                                     Services services) {
    return std::shared_ptr<AppcastUpdater>(
        new AppcastUpdater(userDriver, delegate, std::move(configuration), std::move(services)));
}

AppcastUpdater::AppcastUpdater(UserDriver& userDriver, UpdaterDelegate& delegate,
                               Configuration configuration, Services services)
    : userDriver_(userDriver),
      delegate_(delegate),
      configuration_(std::move(configuration)),
      services_(std::move(services)),
      worker_(std::make_unique<fnd::SerialQueue>("UpdaterQueue")) {}

// The shared flag is set first so that steps already queued on the main loop and tasks on
// `worker_` see it. The download folder is removed last, after the worker queue, which per its
// field comment finishes or skips its tasks when released.
AppcastUpdater::~AppcastUpdater() {
    abandoned_->store(true);
    feedRequest_.cancel();
    download_.reset();  // stops the transfer; its file goes with it
    worker_.reset();    // pending work sees `abandoned_` and cleans up after itself
    removeDownloadFolder();
}

void AppcastUpdater::setAutomaticallyChecksForUpdates(bool automatically) {
    automaticallyChecks_ = automatically;
}

// A missing key is reported as a signature error, and a missing HTTP, download or launch service
// as an unreachable feed. checkForUpdates calls this before each run, so a misconfigured updater
// shows the error instead of starting.
std::optional<UpdaterError> AppcastUpdater::start() {
    if (!configuration_.publicKey) {
        return UpdaterError{UpdaterError::Code::signatureInvalid,
                            "The application has no key to check updates with."};
    }
    if (!services_.http || !services_.downloader || !services_.launcher) {
        return UpdaterError{UpdaterError::Code::feedUnreachable, "The updater is not set up."};
    }
    return std::nullopt;
}

// The returned function is called from the worker thread and download handlers, so it captures no
// `this`. A step runs on the main loop only if the flag is still false and the updater still
// exists. Cleanup that must happen regardless is therefore done before posting.
std::function<void(std::function<void(AppcastUpdater&)>)> AppcastUpdater::poster() {
    return [weak = weak_from_this(), loop = services_.mainLoop,
            abandoned = abandoned_](std::function<void(AppcastUpdater&)> step) {
        loop->async([weak, abandoned, step = std::move(step)] {
            if (abandoned->load()) {
                return;
            }
            if (auto self = weak.lock()) {
                step(*self);
            }
        });
    };
}

// Only an idle or finished updater starts a run; calls during any other stage are ignored.
void AppcastUpdater::checkForUpdates() {
    if (stage_ != Stage::idle && stage_ != Stage::finished) {
        return;
    }
    if (auto error = start()) {
        userDriver_.showUpdaterError(*error, [] {});
        return;
    }
    stage_ = Stage::checking;
    // The cancel action acts only while still `checking`, so a click arriving after the feed was
    // handled changes nothing.
    userDriver_.showUserInitiatedUpdateCheck([weak = weak_from_this()] {
        if (auto self = weak.lock(); self && self->stage_ == Stage::checking) {
            self->feedRequest_.cancel();
            self->userDriver_.dismissUserInitiatedUpdateCheck();
            self->finish();
        }
    });
    const std::string address = delegate_.feedUrlString().value_or(configuration_.defaultFeedUrl);
    const std::optional<Url> url = Url::parse(address);
    // The check sheet is dismissed before `fail` so the error is not shown beneath it.
    if (!url || url->scheme() != "https") {
        userDriver_.dismissUserInitiatedUpdateCheck();
        fail(UpdaterError::Code::feedUnreachable,
             "The update feed address is not an https address: " + address);
        return;
    }
    HttpRequest request{
        HttpMethod::get, *url, {{"Accept", "application/rss+xml, application/xml"}}, nullptr};
    feedRequest_ = services_.http->send(std::move(request),
                                        [weak = weak_from_this()](const DataResponse& response) {
                                            if (auto self = weak.lock()) {
                                                self->onFeed(response);
                                            }
                                        });
}

// A missing response counts as status 0, so any transport error or any status other than 200
// fails. For example, a 404 without a transport error gives "the server answered 404".
void AppcastUpdater::onFeed(const DataResponse& response) {
    userDriver_.dismissUserInitiatedUpdateCheck();
    const int status = response.response ? response.response->statusCode : 0;
    if (response.error || status != 200) {
        fail(UpdaterError::Code::feedUnreachable,
             "The update feed could not be read: " +
                 (response.error ? *response.error
                                 : "the server answered " + std::to_string(status)));
        return;
    }
    const AppcastParser::Result feed = AppcastParser::parse(response.data.value_or(""));
    if (feed.error) {
        fail(UpdaterError::Code::feedInvalid, "The update feed is not valid: " + *feed.error);
        return;
    }
    item_ = bestItem(feed.items, configuration_.runningVersion, configuration_.systemVersion);
    if (!item_) {
        stage_ = Stage::finished;
        userDriver_.showUpdateNotFound(
            {UpdaterError::Code::noUpdateFound, "You're up to date: version " +
                                                    configuration_.runningVersion +
                                                    " is the newest version available."},
            [] {});
        return;
    }
    stage_ = Stage::awaitingChoice;
    userDriver_.showUpdateFound(*item_, {UserUpdateState::Stage::notDownloaded, true},
                                [weak = weak_from_this()](UserUpdateChoice choice) {
                                    if (auto self = weak.lock()) {
                                        self->onChoice(choice);
                                    }
                                });
}

// Skips items not strictly newer than the running version, and items whose minimum is above the
// system version; the minimum is ignored when either side is absent. With running 0.1.0, system 12
// and items 0.1.0, 0.3.0 (minimum 13) and 0.2.0, the result is 0.2.0. Among equal versions the
// first in feed order is kept.
std::optional<AppcastItem> AppcastUpdater::bestItem(
    const std::vector<AppcastItem>& items, const std::string& runningVersion,
    const std::optional<std::string>& systemVersion) {
    std::optional<AppcastItem> best;
    for (const AppcastItem& item : items) {
        if (VersionComparator::compare(item.versionString, runningVersion) <= 0) {
            continue;
        }
        if (item.minimumSystemVersion && systemVersion &&
            VersionComparator::compare(*systemVersion, *item.minimumSystemVersion) < 0) {
            continue;
        }
        if (!best || VersionComparator::compare(item.versionString, best->versionString) > 0) {
            best = item;
        }
    }
    return best;
}

// The stage check drops a second answer to the same offer; any choice other than install ends the
// run.
void AppcastUpdater::onChoice(UserUpdateChoice choice) {
    if (stage_ != Stage::awaitingChoice) {
        return;
    }
    if (choice != UserUpdateChoice::install) {
        userDriver_.dismissUpdateInstallation();
        finish();
        return;
    }
    startDownload();
}

// The folder is stored before the stage becomes `downloading`, so that cancelling, a failure and
// the destructor can all remove it. prepare() reads the same `archive` path inside it.
void AppcastUpdater::startDownload() {
    const std::optional<fs::path> folder = makePrivateFolder(configuration_.downloadParent);
    if (!folder) {
        fail(UpdaterError::Code::downloadFailed,
             "The update could not be downloaded: no private folder in " +
                 configuration_.downloadParent.string());
        return;
    }
    downloadFolder_ = *folder;
    stage_ = Stage::downloading;
    userDriver_.showDownloadInitiated([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->cancelDownload();
        }
    });
    // Handlers reach the updater only through the poster. Progress is shown only while still
    // downloading, and onDownloadFinished checks the stage itself.
    auto post = poster();
    ArchiveDownloader::Handlers handlers;
    handlers.onExpectedLength = [post](std::uint64_t length) {
        post([length](AppcastUpdater& self) {
            self.userDriver_.showDownloadDidReceiveExpectedContentLength(length);
        });
    };
    handlers.onData = [post](std::uint64_t length) {
        post([length](AppcastUpdater& self) {
            if (self.stage_ == Stage::downloading) {
                self.userDriver_.showDownloadDidReceiveData(length);
            }
        });
    };
    handlers.onFinished = [post](const std::optional<std::string>& failure) {
        post([failure](AppcastUpdater& self) { self.onDownloadFinished(failure); });
    };
    download_ = services_.downloader->start(item_->fileUrl, downloadFolder_ / "archive",
                                            item_->contentLength, std::move(handlers));
}

// The transfer is stopped before its folder is removed, so nothing is written into a deleted
// folder.
void AppcastUpdater::cancelDownload() {
    if (stage_ != Stage::downloading) {
        return;
    }
    download_.reset();  // waits for the transfer to stop; the partial file is gone then
    removeDownloadFolder();
    delegate_.userDidCancelDownload();
    userDriver_.dismissUpdateInstallation();
    finish();
}

// A finish that arrives after cancelDownload meets another stage and is dropped.
void AppcastUpdater::onDownloadFinished(const std::optional<std::string>& failure) {
    if (stage_ != Stage::downloading) {
        return;
    }
    download_.reset();
    if (failure) {
        removeDownloadFolder();
        fail(UpdaterError::Code::downloadFailed, "The update could not be downloaded: " + *failure);
        return;
    }
    prepare();
}

// The task copies everything it needs and never captures `this`, since it runs on the worker
// thread. The signature is checked over the whole archive before the extractor opens it, so an
// archive that fails the check is never unpacked.
void AppcastUpdater::prepare() {
    stage_ = Stage::preparing;
    auto post = poster();
    worker_->async([post, archive = downloadFolder_ / "archive", key = *configuration_.publicKey,
                    signature = item_->edSignature, version = item_->versionString,
                    root = configuration_.installRoot, abandoned = abandoned_] {
        if (!Ed25519::verifyFile(archive, key, signature)) {
            post([](AppcastUpdater& self) {
                self.removeDownloadFolder();
                self.fail(UpdaterError::Code::signatureInvalid,
                          "The update is not signed by the maker of this application; nothing "
                          "was installed.");
            });
            return;
        }
        post([](AppcastUpdater& self) { self.userDriver_.showDownloadDidStartExtractingUpdate(); });
        fs::path staging;
        std::optional<std::string> refusal;
        // Exceptions from making the staging folder or from unpacking become a refusal, so every
        // failure takes the cleanup path below.
        try {
            staging = InstallLocation(root).makeStagingFolder(version);
            refusal = ArchiveExtractor::extract(
                archive, staging,
                [post](double progress) {
                    post([progress](AppcastUpdater& self) {
                        self.userDriver_.showExtractionReceivedProgress(progress);
                    });
                },
                *abandoned);
        } catch (const std::exception& error) {
            refusal = error.what();
        }
        // The staging folder is removed here on the worker, not in the posted step, because that
        // step is dropped once the updater is abandoned.
        if (refusal || abandoned->load()) {
            removeQuietly(staging);
            post([refusal](AppcastUpdater& self) {
                self.removeDownloadFolder();
                self.fail(UpdaterError::Code::archiveInvalid, "The update could not be unpacked (" +
                                                                  refusal.value_or("") +
                                                                  "); nothing was installed.");
            });
            return;
        }
        post([staging](AppcastUpdater& self) { self.onPrepared(staging); });
    });
}

// The staging path travels in the callback rather than a field. If the updater is gone when the
// user answers, the callback removes the folder itself.
void AppcastUpdater::onPrepared(const fs::path& staging) {
    removeDownloadFolder();
    stage_ = Stage::awaitingInstall;
    userDriver_.showReadyToInstallAndRelaunch(
        [weak = weak_from_this(), staging](UserUpdateChoice choice) {
            if (auto self = weak.lock()) {
                self->onInstallChoice(choice, staging);
            } else {
                removeQuietly(staging);
            }
        });
}

// Declining removes the unpacked folder. Installing runs on the worker, which removes the staging
// folder whether install returns or throws.
void AppcastUpdater::onInstallChoice(UserUpdateChoice choice, const fs::path& staging) {
    if (stage_ != Stage::awaitingInstall) {
        return;
    }
    if (choice != UserUpdateChoice::install) {
        removeQuietly(staging);
        userDriver_.dismissUpdateInstallation();
        finish();
        return;
    }
    stage_ = Stage::installing;
    userDriver_.showInstallingUpdate(false, [] {});
    auto post = poster();
    worker_->async(
        [post, staging, version = item_->versionString, root = configuration_.installRoot] {
            try {
                const InstallLocation::Installed installed =
                    InstallLocation(root).install(staging, version);
                removeQuietly(staging);
                post([installed](AppcastUpdater& self) { self.onInstalled(installed); });
            } catch (const std::exception& error) {
                removeQuietly(staging);
                post([reason = std::string(error.what())](AppcastUpdater& self) {
                    self.fail(
                        UpdaterError::Code::installationFailed,
                        "The update could not be installed (" + reason + "); nothing was changed.");
                });
            }
        });
}

void AppcastUpdater::onInstalled(const InstallLocation::Installed& installed) {
    services_.launcher->launch(
        InstallLocation(configuration_.installRoot).currentExecutable(),
        [weak = weak_from_this(), installed](const std::optional<std::string>& failure) {
            if (auto self = weak.lock()) {
                self->onLaunched(installed, failure);
            }
        });
}

// On success `terminate`, when set, ends this process. On failure the rollback runs on the worker
// and its outcome joins the error, e.g. "Version 0.2.0 did not start (reason); version 0.1.0 is
// back in use.", "the installation was removed" when there was no previous version, or the
// rollback's own error.
void AppcastUpdater::onLaunched(const InstallLocation::Installed& installed,
                                const std::optional<std::string>& failure) {
    if (!failure) {
        stage_ = Stage::finished;
        userDriver_.showUpdateInstalledAndRelaunched(true, [] {});
        if (services_.terminate) {
            services_.terminate();
        }
        return;
    }
    auto post = poster();
    worker_->async([post, installed, failure, root = configuration_.installRoot] {
        std::string outcome;
        try {
            InstallLocation(root).rollBack(installed);
            outcome = installed.previous ? "version " + *installed.previous + " is back in use"
                                         : "the installation was removed";
        } catch (const std::exception& error) {
            outcome = std::string("rolling back failed: ") + error.what();
        }
        post([installed, failure, outcome](AppcastUpdater& self) {
            self.fail(UpdaterError::Code::relaunchFailed, "Version " + installed.version +
                                                              " did not start (" + *failure +
                                                              "); " + outcome + ".");
        });
    });
}

// The stage is finished before the error is shown, so a new check is accepted from then on.
void AppcastUpdater::fail(UpdaterError::Code code, const std::string& description) {
    finish();
    userDriver_.showUpdaterError({code, description}, [] {});
}

void AppcastUpdater::finish() {
    stage_ = Stage::finished;
}

// Clearing the path makes later calls harmless, since several failure paths and the destructor may
// each call this.
void AppcastUpdater::removeDownloadFolder() {
    removeQuietly(downloadFolder_);
    downloadFolder_.clear();
}

}  // namespace mw

/*
 * Builds the state one service instance shares: it prepares the owner-only data folder, opens the
 * store and the session table in it, loads the fault plan when one is configured, and lets waiting
 * answers end early at shutdown. Members are constructed in declaration order, so
 * recordingsDirectory, whose initializer runs prepareDataDirectory, is set up before store opens
 * the database file; reordering the members would change that.
 */
#include "ReferenceService/Core/Http/ServiceContext.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mws {
namespace {

// Everything the service keeps (sessions, recordings, keys) is for the service's user alone:
// the folders are 0700 and the database is created 0600 (SQLite gives its journal files the
// database's mode).
std::filesystem::path prepareDataDirectory(const std::filesystem::path& directory) {
    std::filesystem::create_directories(directory / "recordings");
    for (const std::filesystem::path& folder : {directory, directory / "recordings"}) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }
    const std::filesystem::path database = directory / "marlowind-service.sqlite3";
    // O_NOFOLLOW makes the open fail when a link stands in place of the database; the mode 0600
    // only applies when the file is created, so fchmod also resets a file that already existed.
    const int fd = ::open(database.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    return directory;
}

}  // namespace

ServiceContext::ServiceContext(ServiceConfig serviceConfig, std::shared_ptr<fnd::LogSink> sink)
    : config(std::move(serviceConfig)),
      recordingsDirectory(prepareDataDirectory(config.dataDirectory) / "recordings"),
      store(config.dataDirectory / "marlowind-service.sqlite3"),
      sessions(store, config.sessionLifetimeSeconds),
      log(fnd::LogCategory::named("ReferenceService"), std::move(sink)) {
    if (config.faultPlanPath) {
        faults_ = std::make_unique<FaultPlanFile>(
            *config.faultPlanPath, [this](const std::string& reason) {
                log.error("the fault plan is not used: " + reason);
            });
    }
}

std::optional<FaultRule> ServiceContext::fault(const FaultRequest& request) {
    return faults_ ? faults_->match(request) : std::nullopt;
}

std::filesystem::path ServiceContext::fileOf(const std::string& recordingUid,
                                             const std::string& filename) const {
    return recordingsDirectory / recordingUid / filename;
}

void ServiceContext::waitUnlessStopping(std::chrono::milliseconds duration) {
    std::unique_lock lock(stopMutex_);
    // The predicate is checked before waiting and after every wake-up, so once stopping() has run
    // this returns at once.
    stopCondition_.wait_for(lock, duration, [this] { return stopping_; });
}

void ServiceContext::stopping() {
    {
        std::lock_guard lock(stopMutex_);
        // Set under the mutex so a waiter cannot miss it between checking the predicate and
        // starting to wait.
        stopping_ = true;
    }
    stopCondition_.notify_all();
}

}  // namespace mws

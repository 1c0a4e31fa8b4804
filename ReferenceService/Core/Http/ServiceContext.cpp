#include "ReferenceService/Core/Http/ServiceContext.h"

namespace mws {
namespace {

std::filesystem::path prepareDataDirectory(const std::filesystem::path& directory) {
    std::filesystem::create_directories(directory / "recordings");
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
    stopCondition_.wait_for(lock, duration, [this] { return stopping_; });
}

void ServiceContext::stopping() {
    {
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopCondition_.notify_all();
}

}  // namespace mws

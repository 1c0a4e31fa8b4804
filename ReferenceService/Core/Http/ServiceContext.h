#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "Foundation/Logging/Log.h"
#include "ReferenceService/Core/Faults/FaultPlanFile.h"
#include "ReferenceService/Core/Http/ServiceConfig.h"
#include "ReferenceService/Core/Http/SessionAuthenticator.h"
#include "ReferenceService/Core/Http/SignInGuard.h"
#include "ReferenceService/Core/Storage/ServiceStore.h"
#include "ReferenceService/Core/Upload/ActiveUploads.h"

namespace mws {

// What every route of one service instance shares.
//
// THREADING CONTRACT: the members are thread-safe themselves (store, faults, uploads, log) or
// set before the server starts (config, paths, port); routes use it from the worker threads.
class ServiceContext {
public:
    ServiceContext(ServiceConfig serviceConfig, std::shared_ptr<fnd::LogSink> sink);

    const ServiceConfig config;
    const std::filesystem::path recordingsDirectory;
    ServiceStore store;
    SessionAuthenticator sessions;
    ActiveUploads activeUploads;
    SignInGuard signInGuard;
    fnd::Log log;
    std::atomic<int> port{0};

    // The scripted fault for a request; always absent without --faults.
    std::optional<FaultRule> fault(const FaultRequest& request);
    std::filesystem::path fileOf(const std::string& recordingUid,
                                 const std::string& filename) const;

    // Waits `duration` or until stopping() is called, whichever comes first (a stalled answer
    // must not hold the shutdown up).
    void waitUnlessStopping(std::chrono::milliseconds duration);
    void stopping();

private:
    std::unique_ptr<FaultPlanFile> faults_;
    std::mutex stopMutex_;
    std::condition_variable stopCondition_;
    bool stopping_ = false;
};

}  // namespace mws

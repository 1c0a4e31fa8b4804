/*
 * Builds the software update service from real parts. A curl HTTP session and archive downloader
 * share one CA file, and a process launcher carries the handover callbacks. The appcast updater
 * configuration gathers the running version, system version, public key, install root, temporary
 * download folder and stable feed. The service gets a factory closure that holds copies of the
 * configuration and services and creates the appcast updater once it is given a user driver and
 * delegate. publicKey uses the build-time key unless an override build finds a non-empty
 * environment key.
 */
#include "Marlowind/Update/ApplicationUpdater.h"

#include <cstdlib>
#include <fstream>

#include "Foundation/Bundle/Bundle.h"
#include "Marlowind/Service/Http/curl/CurlHttpSession.h"
#include "Marlowind/Service/ServerEnvironment.h"
#include "Marlowind/Update/Framework/AppcastUpdater.h"
#include "Marlowind/Update/Framework/ProcessApplicationLauncher.h"
#include "Marlowind/Update/Framework/curl/CurlArchiveDownloader.h"
#include "Marlowind/Update/UpdateFeedAddress.h"

#ifndef MARLOWIND_UPDATE_PUBLIC_KEY
#error "MARLOWIND_UPDATE_PUBLIC_KEY must be the base64 public key releases are signed with"
#endif

namespace mw {
namespace {

// The system's version as os-release states it ("12" on Debian 12); absent when unknown.
std::optional<std::string> systemVersion() {
    // If the file is missing, the stream fails on the first getline, so the loop never runs and
    // the result is nullopt.
    std::ifstream release("/etc/os-release");
    std::string line;
    while (std::getline(release, line)) {
        // rfind at position 0 tests for the prefix, and substr(11) drops the 11 characters of
        // "VERSION_ID=". Quotes are stripped only when both ends have one: VERSION_ID="12" gives
        // 12, and so does VERSION_ID=12.
        if (line.rfind("VERSION_ID=", 0) == 0) {
            std::string value = line.substr(11);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<Ed25519::PublicKey> ApplicationUpdater::publicKey() {
#ifdef MARLOWIND_UPDATE_KEY_OVERRIDE
    // An unset or empty variable falls through to the key compiled into the build.
    if (const char* override = std::getenv("MW_UPDATE_PUBLIC_KEY");
        override != nullptr && *override != '\0') {
        return Ed25519::decodePublicKey(override);
    }
#endif
    return Ed25519::decodePublicKey(MARLOWIND_UPDATE_PUBLIC_KEY);
}

std::shared_ptr<SoftwareUpdaterService> ApplicationUpdater::makeService(
    fnd::MainLoop& mainLoop, Handover handover, UpdaterUserDriver::AlertPresenter showAlert,
    std::ostream& out) {
    const std::string caFile = ServerEnvironment::caFile();
    auto http = std::make_shared<CurlHttpSession>(mainLoop, CurlHttpSession::Configuration{caFile});
    auto downloader = std::make_shared<CurlArchiveDownloader>(
        mainLoop, CurlArchiveDownloader::Configuration{caFile});
    ProcessApplicationLauncher::Configuration launch;
    // The handover is split up: three callbacks go to the launcher here, and terminate goes to the
    // updater's services below.
    launch.instanceAnswers = std::move(handover.instanceAnswers);
    launch.releaseInstance = std::move(handover.releaseInstance);
    launch.reclaimInstance = std::move(handover.reclaimInstance);
    auto launcher = std::make_shared<ProcessApplicationLauncher>(mainLoop, std::move(launch));

    AppcastUpdater::Configuration configuration;
    configuration.runningVersion = std::string(fnd::Bundle::main().version);
    configuration.systemVersion = systemVersion();
    configuration.publicKey = publicKey();
    configuration.installRoot = InstallLocation::defaultRoot();
    configuration.downloadParent = std::filesystem::temp_directory_path();
    configuration.defaultFeedUrl = UpdateFeedAddress::stable();
    AppcastUpdater::Services services;
    services.mainLoop = &mainLoop;
    services.http = std::move(http);
    services.downloader = std::move(downloader);
    services.launcher = std::move(launcher);
    services.terminate = std::move(handover.terminate);
    // The factory captures configuration and services by copy, so they live as long as the service
    // keeps the closure, after this function returns.
    return std::make_shared<SoftwareUpdaterService>(
        mainLoop,
        [configuration, services](UserDriver& driver, UpdaterDelegate& delegate) {
            return AppcastUpdater::make(driver, delegate, configuration, services);
        },
        std::move(showAlert), out);
}

}  // namespace mw

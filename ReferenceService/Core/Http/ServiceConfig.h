#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mws {

// How one service instance runs. Defaults are the development set-up: loopback, port 8443.
//
// THREADING CONTRACT: plain value; no shared state.
struct ServiceConfig {
    std::filesystem::path dataDirectory;
    std::string bindAddress = "127.0.0.1";
    int port = 8443;  // 0 picks a free port
    // Names the certificate covers and that absolute addresses in answers may use.
    std::vector<std::string> hostNames = {"localhost", "127.0.0.1", "::1"};
    bool devMode = false;  // seeds the demo user and workspace
    std::optional<std::filesystem::path> faultPlanPath;
    // The update feeds and release archives served under "/linux-update/"; none without it.
    std::optional<std::filesystem::path> updatesDirectory;
    // Where the sign-in form sends the browser, with "session_id" appended.
    std::string callbackUrl = "marlowind://auth/callback";
    std::size_t workerThreads = 16;
    std::int64_t sessionLifetimeSeconds = 30 * 24 * 60 * 60;
};

}  // namespace mws

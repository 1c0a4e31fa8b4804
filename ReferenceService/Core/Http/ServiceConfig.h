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
    // A request (headers and body) must arrive within this many seconds of the connection's
    // start or of the previous answer on it.
    std::int64_t requestDeadlineSeconds = 120;
    // What one user may keep: recordings, and bytes declared by their files (507 beyond).
    std::int64_t maxRecordingsPerUser = 1000;
    std::int64_t maxDeclaredBytesPerUser = std::int64_t{100} << 30;
    // Free space a chunk must leave on the data folder's disk (507 otherwise).
    std::uint64_t minFreeDiskBytes = std::uint64_t{512} << 20;
};

}  // namespace mws

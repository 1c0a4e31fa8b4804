#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace mw {

// One release a feed lists: its versions, whether it is critical, the oldest system it runs
// on, its archive (address, size, Ed25519 signature) and what describes it.
//
// THREADING CONTRACT: plain value; no shared state.
struct AppcastItem {
    std::string versionString;                        // compared with the running version
    std::optional<std::string> displayVersionString;  // shown to the user
    std::optional<std::string> title;
    bool isCritical = false;
    std::optional<std::string> minimumSystemVersion;
    std::optional<std::string> releaseNotesUrl;
    std::optional<std::chrono::system_clock::time_point> date;
    std::string fileUrl;
    std::optional<std::uint64_t> contentLength;
    std::string edSignature;  // base64 of the 64-byte signature over the archive

    friend bool operator==(const AppcastItem&, const AppcastItem&) = default;
};

}  // namespace mw

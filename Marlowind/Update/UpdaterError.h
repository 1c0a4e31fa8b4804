#pragma once

#include <string>

namespace mw {

// A failure of the updater: a check, a download, the signature, the archive, the installation
// or the relaunch. `description` is the sentence shown and printed for it.
//
// THREADING CONTRACT: plain value; no shared state.
struct UpdaterError {
    enum class Code {
        noUpdateFound,
        feedUnreachable,
        feedInvalid,
        downloadFailed,
        downloadCancelled,
        signatureInvalid,
        archiveInvalid,
        installationFailed,
        relaunchFailed,
    };

    Code code = Code::noUpdateFound;
    std::string description;

    friend bool operator==(const UpdaterError&, const UpdaterError&) = default;
};

}  // namespace mw

#pragma once

namespace mw {

// The exit codes of the service commands, one per kind of failure a script may want to tell
// apart.
//
// THREADING CONTRACT: constants only.
struct ServiceExitCode {
    static constexpr int success = 0;
    static constexpr int failed = 1;              // the request or upload failed
    static constexpr int usage = 2;               // bad arguments, unreadable manifest
    static constexpr int notSignedIn = 3;         // no session, or the service refused it
    static constexpr int noWorkspace = 4;         // the user has no workspace to upload to
    static constexpr int serviceUnreachable = 5;  // no connection, time-out, TLS failure
};

}  // namespace mw

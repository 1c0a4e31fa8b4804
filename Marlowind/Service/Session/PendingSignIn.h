#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Marlowind/Service/Keychain/SecretStore.h"

namespace mw {

// A sign-in this application started in the browser and has not finished yet.
//
// The callback address of the URL scheme can be opened by any web page, so a session
// identifier that arrives without being asked for would sign the user in to someone else's
// account (and send the next recordings there). Starting a sign-in therefore makes a random
// `state` (128 bits as 32 hex digits) and keeps it, with the start time, in the secret store
// under the account "pending_sign_in" of the keychain's service name, so that the process
// which receives the callback ("marlowind open-url", the tray application) sees it even when
// another process of ours started the sign-in. The sign-in page gets the `state` in its
// address and the service hands it back in the callback.
//
// A callback is accepted only while a sign-in is pending (started at most 10 minutes ago)
// and only when its first "state" query item equals the pending one; accepting ends the
// pending sign-in, so one sign-in accepts one callback. A refused callback prints one line
// on the given stream and stores nothing; a callback with the wrong `state` leaves the
// pending sign-in as it is (a hostile page cannot cancel the user's own sign-in).
//
// Typical use: `begin()` when the user asks to sign in, open the address it returns in the
// browser; hand every callback address to `accept()` and store the session identifier it
// returns with `setSessionId`.
//
// THREADING CONTRACT: main thread only (like the secret store it uses).
class PendingSignIn {
public:
    static constexpr double kLifetimeSeconds = 600;
    static constexpr const char* kAccount = "pending_sign_in";
    static constexpr const char* kLabel = "Marlowind Recorder pending sign-in";
    static constexpr const char* kNotPendingMessage =
        "Refused the sign-in callback: no sign-in was started here in the last 10 minutes";
    static constexpr const char* kWrongStateMessage =
        "Refused the sign-in callback: it does not belong to the sign-in started here";

    // Seconds since the epoch; the wall clock, since the sign-in may be started and finished
    // by two processes.
    using WallClock = std::function<double()>;
    // Fills the buffer with random bytes; false when the system has none to give.
    using RandomSource = std::function<bool(unsigned char* bytes, std::size_t count)>;

    explicit PendingSignIn(std::shared_ptr<SecretStore> store, WallClock now = systemTime,
                           RandomSource random = systemRandom);

    // Starts a sign-in, replacing one still pending, and returns the sign-in page address
    // with its `state` (the page address + "&state=" + state). nullopt when no random state
    // could be made or the store refused to keep it.
    std::optional<std::string> begin();

    // Whether a sign-in was started less than 10 minutes ago and not finished.
    bool isPending() const;

    // Handles the addresses the system hands over (only the first counts): the session
    // identifier, parsed as `SessionCallback::sessionId` does, when a sign-in is pending and
    // the address carries its `state`; nullopt otherwise, after one line on `standardOutput`.
    std::optional<std::string> accept(const std::vector<std::string>& urls,
                                      std::ostream& standardOutput);

    // Forgets the pending sign-in (the user gave up).
    void cancel();

    static double systemTime();
    static bool systemRandom(unsigned char* bytes, std::size_t count);

private:
    struct Record {
        std::string state;
        double startedAtSeconds = 0;
    };
    std::optional<Record> pendingRecord() const;

    std::shared_ptr<SecretStore> store_;
    WallClock now_;
    RandomSource random_;
};

}  // namespace mw

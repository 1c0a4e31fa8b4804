#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "Marlowind/Service/Keychain/SecretStore.h"
#include "Marlowind/Service/KeychainProtocol.h"

namespace mw {

// The keychain of the signed-in user: two items, "session_id" and "current_user", labelled
// "Marlowind Recorder access token", under the service name bundle identifier + "-session"
// (or "-stage-session" when MW_SERVER is "stage", decided at every call so that the two server
// families keep separate items). Store errors are swallowed.
//
// A session belongs to the API host it was stored for: `setSessionId` keeps the selected API
// host (with its port) beside it as "session_host", and the cookie is given only for
// addresses on that host, so pointing MW_API_HOST elsewhere never sends the stored session
// there. A session without a recorded host is sent nowhere.
//
// THREADING CONTRACT: main thread only.
class KeychainManager final : public KeychainProtocol {
public:
    static constexpr const char* kLabel = "Marlowind Recorder access token";
    static constexpr const char* kSessionIdAccount = "session_id";
    static constexpr const char* kCurrentUserAccount = "current_user";
    static constexpr const char* kSessionHostAccount = "session_host";
    static constexpr const char* kCookieName = "mw.sid";

    // `standardOutput` receives the "Encodable Error: " line of a user that cannot be stored.
    KeychainManager(std::shared_ptr<SecretStore> store, std::ostream& standardOutput);

    // The bundle identifier and the suffix of the selected server family.
    static std::string serviceName();

    void setSessionId(const std::optional<std::string>& sessionId) override;
    std::optional<std::string> sessionId() const override;
    void setCurrentUser(const std::optional<AppUserDto>& user) override;
    std::optional<AppUserDto> currentUser() const override;
    std::optional<HttpCookie> sessionCookie(const Url& url) const override;

private:
    std::shared_ptr<SecretStore> store_;
    std::ostream& standardOutput_;
};

}  // namespace mw

#pragma once

#include <memory>
#include <optional>

#include "Marlowind/Service/AuthorizationProtocol.h"
#include "Marlowind/Service/BaseNetworkClient.h"

namespace mw {

// The session of the signed-in user against the service: `me` fetches and stores the user,
// `logout` ends the session, and the single listener hears both outcomes. Any failure of `me`
// signs the user out; a failed `logout` keeps the session.
//
// Made with make(): request completions hold the service weakly, so an answer arriving after
// it is gone only reaches the caller of `me` (with the user it carried, or nullopt).
//
// THREADING CONTRACT: main thread only; completions and the listener run on the main loop.
class AuthorizationService final : public AuthorizationProtocol,
                                   public BaseNetworkClient,
                                   public std::enable_shared_from_this<AuthorizationService> {
    struct Passkey {};

public:
    static std::shared_ptr<AuthorizationService> make(std::shared_ptr<HttpSession> session,
                                                      std::shared_ptr<KeychainProtocol> keychain);
    AuthorizationService(Passkey, std::shared_ptr<HttpSession> session,
                         std::shared_ptr<KeychainProtocol> keychain);

    KeychainProtocol& keychainManager() override { return keychain(); }
    bool hasSessionId() const override;
    void setSessionId(const std::optional<std::string>& sessionId) override;
    void setListener(std::shared_ptr<AuthorizationListener> listener) override;
    void me(UserCompletion completion) override;
    void logout(UserCompletion completion) override;

    // Why the latest `me` or `logout` failed; nullopt after a success or before any answer.
    // Lets the command line tell "service unreachable" from "session refused".
    std::optional<NetworkError> lastError() const { return lastError_; }

private:
    void finishMe(const NetworkResult<AppUserDto>& result, const UserCompletion& completion);
    void finishLogout(const NetworkResult<EmptyDto>& result, const UserCompletion& completion);
    void notifyListener(const std::optional<AppUserDto>& user) const;

    std::shared_ptr<AuthorizationListener> listener_;
    std::optional<NetworkError> lastError_;
};

}  // namespace mw

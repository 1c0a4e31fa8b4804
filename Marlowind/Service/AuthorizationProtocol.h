#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Marlowind/Service/AppUserDto.h"
#include "Marlowind/Service/AuthorizationListener.h"
#include "Marlowind/Service/KeychainProtocol.h"

namespace mw {

// The session of the signed-in user: the stored identifier, the `me` and `logout` requests and
// the single listener told about their outcomes.
//
// THREADING CONTRACT: every member is called on the main thread; completions and the listener
// are called on the main thread: after the answer when a request was sent, synchronously when
// none could be (no stored session for `me`, an address that cannot be formed).
class AuthorizationProtocol {
public:
    using UserCompletion = std::function<void(const std::optional<AppUserDto>&)>;

    virtual ~AuthorizationProtocol() = default;

    virtual KeychainProtocol& keychainManager() = 0;
    // True while a session identifier is stored; read from the keychain at every call.
    virtual bool hasSessionId() const = 0;
    // Stores (or with nullopt removes) the session identifier.
    virtual void setSessionId(const std::optional<std::string>& sessionId) = 0;
    // Replaces the single listener; nullptr removes it.
    virtual void setListener(std::shared_ptr<AuthorizationListener> listener) = 0;
    // Asks the service for the signed-in user. With no session: completes with nullopt at once,
    // nothing else. Any failure signs the user out (both items removed) and notifies the
    // listener with nullopt; success stores the user and notifies the listener with it.
    virtual void me(UserCompletion completion) = 0;
    // Signs out on the service. With no session nothing happens at all (the completion is never
    // called). Otherwise completes with nullopt and notifies the listener with nullopt; only a
    // successful answer removes the stored items.
    virtual void logout(UserCompletion completion) = 0;
};

}  // namespace mw

#pragma once

#include <optional>
#include <string>

#include "Marlowind/Service/AppUserDto.h"
#include "Marlowind/Service/HttpCookie.h"
#include "Marlowind/Service/Url.h"

namespace mw {

// The two secrets of a signed-in user: the session identifier (account "session_id") and the
// last user `me` returned (account "current_user"), kept under one service name per server
// family. Storage errors are swallowed: a failed read is "no value".
//
// THREADING CONTRACT: called on the main thread only.
class KeychainProtocol {
public:
    virtual ~KeychainProtocol() = default;

    // nullopt removes the item.
    virtual void setSessionId(const std::optional<std::string>& sessionId) = 0;
    virtual std::optional<std::string> sessionId() const = 0;
    // nullopt removes the item; otherwise the user is stored as its JSON text.
    virtual void setCurrentUser(const std::optional<AppUserDto>& user) = 0;
    virtual std::optional<AppUserDto> currentUser() const = 0;
    // The "mw.sid" cookie for `url` (exact host and path, https only); nullopt when no session
    // identifier is stored.
    virtual std::optional<HttpCookie> sessionCookie(const Url& url) const = 0;
};

}  // namespace mw

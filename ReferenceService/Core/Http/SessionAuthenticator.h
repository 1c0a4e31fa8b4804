#pragma once

#include <httplib.h>

#include <cstdint>
#include <optional>
#include <string>

#include "ReferenceService/Core/Storage/ServiceStore.h"

namespace mws {

// Server sessions behind the "mw.sid" cookie. The session id itself is handed out once (cookie
// and callback) and stored only as its SHA-256.
//
// THREADING CONTRACT: every method may be called from any thread (the store is thread-safe).
class SessionAuthenticator {
public:
    static constexpr const char* cookieName = "mw.sid";

    SessionAuthenticator(ServiceStore& store, std::int64_t lifetimeSeconds);

    // The user of the request's valid session; absent without cookie or for an unknown or
    // expired session.
    std::optional<UserRecord> userOf(const httplib::Request& request);
    // Starts a session and returns its id.
    std::string startSession(std::int64_t userId);
    // Ends the request's session on the server; false when it had none.
    bool endSession(const httplib::Request& request);

    // The "Set-Cookie" value for a session id: HttpOnly, Secure, SameSite=Lax, whole site.
    std::string setCookieValue(const std::string& sessionId) const;
    static std::string clearCookieValue();

    static std::int64_t nowSeconds();

private:
    ServiceStore& store_;
    std::int64_t lifetimeSeconds_;
};

}  // namespace mws

/*
 * Ties the session cookie to a user through the store: startSession hands out a fresh secret and
 * stores only its SHA-256 with an expiry, while userOf and endSession hash the cookie the same way
 * to find or delete that row. The two cookie builders produce Set-Cookie values with matching
 * attributes, so the clearing one replaces the session cookie.
 */
#include "ReferenceService/Core/Http/SessionAuthenticator.h"

#include <chrono>

#include "ReferenceService/Core/Http/HttpSupport.h"
#include "ReferenceService/Core/Security/Sha256.h"
#include "ReferenceService/Core/Security/TokenGenerator.h"

namespace mws {

SessionAuthenticator::SessionAuthenticator(ServiceStore& store, std::int64_t lifetimeSeconds)
    : store_(store), lifetimeSeconds_(lifetimeSeconds) {}

std::int64_t SessionAuthenticator::nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::optional<UserRecord> SessionAuthenticator::userOf(const httplib::Request& request) {
    std::optional<std::string> sessionId = HttpSupport::cookie(request, cookieName);
    if (!sessionId || sessionId->empty()) {
        return std::nullopt;
    }
    // The current time is passed along with the hash, which is how an expired session reads as
    // absent.
    return store_.userOfSession(Sha256::hex(*sessionId), nowSeconds());
}

std::string SessionAuthenticator::startSession(std::int64_t userId) {
    std::string sessionId = TokenGenerator::secretToken();
    // Expired sessions can never be used again; dropping them here keeps the table small.
    store_.deleteExpiredSessions(nowSeconds());
    store_.createSession(userId, Sha256::hex(sessionId), nowSeconds() + lifetimeSeconds_);
    return sessionId;
}

bool SessionAuthenticator::endSession(const httplib::Request& request) {
    std::optional<std::string> sessionId = HttpSupport::cookie(request, cookieName);
    // An unknown or expired session answers false and is not deleted here; expired rows are
    // dropped when the next session starts.
    if (!sessionId || !userOf(request)) {
        return false;
    }
    store_.deleteSession(Sha256::hex(*sessionId));
    return true;
}

std::string SessionAuthenticator::setCookieValue(const std::string& sessionId) const {
    // Max-Age equals the server-side lifetime, so the browser drops the cookie about when the
    // session expires on the server.
    return std::string(cookieName) + "=" + sessionId +
           "; Path=/; Max-Age=" + std::to_string(lifetimeSeconds_) +
           "; HttpOnly; Secure; SameSite=Lax";
}

std::string SessionAuthenticator::clearCookieValue() {
    return std::string(cookieName) + "=; Path=/; Max-Age=0; HttpOnly; Secure; SameSite=Lax";
}

}  // namespace mws

/*
 * Maps the keychain's session and user operations onto items of a SecretStore. Every item sits
 * under one service name, recomputed at each call from the bundle identifier and the server
 * family. setSessionId writes or clears the session identifier together with the API host it
 * belongs to, and sessionCookie reads both back, handing out the cookie only when the stored host
 * matches the address's authority. The current user is stored as ordered JSON text, and a user
 * that cannot be encoded removes the stored one. Results returned by the store are ignored
 * throughout.
 */
#include "Marlowind/Service/Keychain/KeychainManager.h"

#include <ostream>
#include <utility>

#include "Foundation/Bundle/Bundle.h"
#include "Marlowind/Service/OrderedJsonText.h"
#include "Marlowind/Service/ServerEnvironment.h"

namespace mw {

KeychainManager::KeychainManager(std::shared_ptr<SecretStore> store, std::ostream& standardOutput)
    : store_(std::move(store)), standardOutput_(standardOutput) {}

std::string KeychainManager::serviceName() {
    return std::string(fnd::Bundle::main().identifier) + ServerEnvironment::keychainServiceSuffix();
}

void KeychainManager::setSessionId(const std::optional<std::string>& sessionId) {
    if (sessionId) {
        store_->store(serviceName(), kSessionHostAccount, kLabel, ServerEnvironment::apiHost());
        store_->store(serviceName(), kSessionIdAccount, kLabel, *sessionId);
    } else {
        // Clearing removes the identifier before its host, the reverse of the writes above. Once
        // the host is gone, sessionCookie gives nothing even if an identifier lingers.
        store_->remove(serviceName(), kSessionIdAccount);
        store_->remove(serviceName(), kSessionHostAccount);
    }
}

std::optional<std::string> KeychainManager::sessionId() const {
    return store_->lookup(serviceName(), kSessionIdAccount);
}

void KeychainManager::setCurrentUser(const std::optional<AppUserDto>& user) {
    if (!user) {
        store_->remove(serviceName(), kCurrentUserAccount);
        return;
    }
    std::string text;
    try {
        text = encodeOrderedJsonText(nlohmann::ordered_json(*user));
    } catch (const std::exception& error) {
        // An encoding failure, such as a non-finite number or text that is not UTF-8, also drops
        // any user stored earlier, so no older user is read back.
        standardOutput_ << "Encodable Error: AppUserDto: " << error.what() << std::endl;
        store_->remove(serviceName(), kCurrentUserAccount);
        return;
    }
    store_->store(serviceName(), kCurrentUserAccount, kLabel, text);
}

std::optional<AppUserDto> KeychainManager::currentUser() const {
    const auto text = store_->lookup(serviceName(), kCurrentUserAccount);
    if (!text) {
        return std::nullopt;
    }
    try {
        // Text that no longer parses, or no longer fits AppUserDto, reads as no user, but the item
        // itself stays stored.
        return nlohmann::json::parse(*text).get<AppUserDto>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<HttpCookie> KeychainManager::sessionCookie(const Url& url) const {
    const auto identifier = sessionId();
    if (!identifier) {
        return std::nullopt;
    }
    // Host "h" with port "8443" gives "h:8443", and without a port just "h", matching apiHost(),
    // which may carry ":port". A missing host item is nullopt, which never equals the authority,
    // so no cookie is made.
    const std::string authority = url.port().empty() ? url.host() : url.host() + ":" + url.port();
    if (store_->lookup(serviceName(), kSessionHostAccount) != authority) {
        return std::nullopt;
    }
    return HttpCookie{kCookieName, *identifier, url.host(), url.path(), true};
}

}  // namespace mw

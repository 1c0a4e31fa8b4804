/*
 * Keeps secrets in a map keyed by service and account; a failing flag makes store and remove
 * report failure, while lookup keeps answering from what is held.
 */
#include "Marlowind/Service/Keychain/InMemorySecretStore.h"

namespace mw {

bool InMemorySecretStore::store(const std::string& service, const std::string& account,
                                const std::string& label, const std::string& secret) {
    if (failing_) {
        return false;
    }
    // Storing again under the same service and account replaces the label and secret.
    items_[Key{service, account}] = Item{label, secret};
    return true;
}

std::optional<std::string> InMemorySecretStore::lookup(const std::string& service,
                                                       const std::string& account) const {
    const auto found = items_.find(Key{service, account});
    if (found == items_.end()) {
        return std::nullopt;
    }
    return found->second.secret;
}

bool InMemorySecretStore::remove(const std::string& service, const std::string& account) {
    if (failing_) {
        return false;
    }
    // Removing a key that is not there still reports success.
    items_.erase(Key{service, account});
    return true;
}

}  // namespace mw

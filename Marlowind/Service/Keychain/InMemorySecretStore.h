#pragma once

#include <map>
#include <utility>

#include "Marlowind/Service/Keychain/SecretStore.h"

namespace mw {

// Secrets in memory, for tests and previews; `failing` makes every write fail as a locked
// keychain would.
//
// THREADING CONTRACT: main thread only.
class InMemorySecretStore final : public SecretStore {
public:
    struct Item {
        std::string label;
        std::string secret;
        bool operator==(const Item&) const = default;
    };
    using Key = std::pair<std::string, std::string>;  // service, account

    bool store(const std::string& service, const std::string& account, const std::string& label,
               const std::string& secret) override;
    std::optional<std::string> lookup(const std::string& service,
                                      const std::string& account) const override;
    bool remove(const std::string& service, const std::string& account) override;

    const std::map<Key, Item>& items() const { return items_; }
    void setFailing(bool failing) { failing_ = failing; }

private:
    std::map<Key, Item> items_;
    bool failing_ = false;
};

}  // namespace mw

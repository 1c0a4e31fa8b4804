#pragma once

#include <optional>
#include <string>

namespace mw {

// Where the keychain keeps its generic passwords: items found by service name and account,
// each with a label and a secret text. The Secret Service on a desktop, a 0600 file where
// there is none, memory in tests.
//
// THREADING CONTRACT: called on the main thread only.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // Stores or replaces the item; false when the store refused.
    virtual bool store(const std::string& service, const std::string& account,
                       const std::string& label, const std::string& secret) = 0;
    // nullopt when there is no such item or it cannot be read.
    virtual std::optional<std::string> lookup(const std::string& service,
                                              const std::string& account) const = 0;
    // Removes the item if there is one; false when the store refused.
    virtual bool remove(const std::string& service, const std::string& account) = 0;
};

}  // namespace mw

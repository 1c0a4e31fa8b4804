#pragma once

#include <memory>

#include "Marlowind/Service/Keychain/SecretStore.h"

namespace mw {

// The keychain on the desktop's Secret Service (GNOME Keyring, KWallet, KeePassXC) through
// libsecret: one generic-password item per service name and account, in the default
// collection (the login keyring). Calls are synchronous D-Bus round trips, like the keychain
// calls they stand for.
//
// THREADING CONTRACT: main thread only.
class LibsecretSecretStore final : public SecretStore {
public:
    // A store when a Secret Service answers on the session bus with a usable default
    // collection (unlocked, or locked with a display to show its unlock prompt on); nullptr
    // otherwise. Never starts a session bus of its own.
    static std::unique_ptr<LibsecretSecretStore> connect();

    bool store(const std::string& service, const std::string& account, const std::string& label,
               const std::string& secret) override;
    std::optional<std::string> lookup(const std::string& service,
                                      const std::string& account) const override;
    bool remove(const std::string& service, const std::string& account) override;

private:
    LibsecretSecretStore() = default;
};

}  // namespace mw

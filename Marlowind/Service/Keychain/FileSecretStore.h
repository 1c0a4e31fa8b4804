#pragma once

#include <filesystem>

#include <nlohmann/json.hpp>

#include "Marlowind/Service/Keychain/SecretStore.h"

namespace mw {

// The keychain where no Secret Service runs: one JSON file, readable by its owner only (0600,
// in a 0700 folder), read again at every lookup (another process, the sign-in callback, may
// have written it) and replaced atomically at every change, under an advisory lock so that
// two processes do not lose each other's items.
//
// THREADING CONTRACT: main thread only.
class FileSecretStore final : public SecretStore {
public:
    explicit FileSecretStore(std::filesystem::path path);

    // $XDG_DATA_HOME/marlowind/keychain.json, ~/.local/share when XDG_DATA_HOME is unset.
    static std::filesystem::path defaultPath();

    bool store(const std::string& service, const std::string& account, const std::string& label,
               const std::string& secret) override;
    std::optional<std::string> lookup(const std::string& service,
                                      const std::string& account) const override;
    bool remove(const std::string& service, const std::string& account) override;

    const std::filesystem::path& path() const { return path_; }

private:
    nlohmann::json read() const;
    bool write(const nlohmann::json& contents) const;
    template <class Change>
    bool modify(Change change);

    std::filesystem::path path_;
};

}  // namespace mw

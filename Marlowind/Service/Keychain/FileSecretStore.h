#pragma once

#include <filesystem>

#include <nlohmann/json.hpp>

#include "Foundation/System/FileDescriptor.h"
#include "Marlowind/Service/Keychain/SecretStore.h"

namespace mw {

// The keychain where no Secret Service runs: one JSON file, read again at every lookup
// (another process, the sign-in callback, may have written it) and replaced atomically at
// every change, under an advisory lock so that two processes do not lose each other's items.
//
// Only a private file is trusted: the folder is opened without following a symbolic link and
// must belong to the user with mode 0700 (it is created so); the file is opened the same way
// and must be a regular file of the user with mode 0600, otherwise it reads as empty and
// nothing is written. A change goes to a new temporary file (O_EXCL | O_NOFOLLOW, 0600),
// which is synced, renamed over the file, and then the folder is synced so the rename
// survives a crash.
//
// THREADING CONTRACT: main thread only.
class FileSecretStore final : public SecretStore {
public:
    // An empty path refuses every change and finds nothing.
    explicit FileSecretStore(std::filesystem::path path);

    // $XDG_DATA_HOME/marlowind/keychain.json; ~/.local/share when XDG_DATA_HOME is unset (or
    // not absolute), HOME taken from the environment or else from the user database. Empty
    // when there is no home at all: secrets never go to a shared folder such as /tmp.
    static std::filesystem::path defaultPath();

    bool store(const std::string& service, const std::string& account, const std::string& label,
               const std::string& secret) override;
    std::optional<std::string> lookup(const std::string& service,
                                      const std::string& account) const override;
    bool remove(const std::string& service, const std::string& account) override;

    const std::filesystem::path& path() const { return path_; }

private:
    // The folder, opened and checked, as a descriptor the caller owns; -1 when it is missing
    // or not private.
    int openFolder(bool create) const;
    nlohmann::json read(int folder) const;
    bool write(int folder, const nlohmann::json& contents) const;
    template <class Change>
    bool modify(Change change);

    std::filesystem::path path_;
};

}  // namespace mw

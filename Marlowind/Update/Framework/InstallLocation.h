#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace mw {

// Where the application's versions live: one folder per version under `root`
// (~/.local/lib/marlowind/<version>/) and the symbolic link `current` naming the one in use.
// Installing moves an unpacked folder into place and switches `current` by renaming a new
// link over it, so at every moment `current` names a complete version; the previous version
// stays for a roll-back.
//
// THREADING CONTRACT: not thread-safe; one installation at a time, on one thread (a worker).
class InstallLocation {
public:
    // What an installation changed, for rolling it back.
    struct Installed {
        std::string version;
        std::optional<std::string> previous;  // what `current` named before; absent: nothing
    };

    explicit InstallLocation(std::filesystem::path root);

    // $HOME/.local/lib/marlowind
    static std::filesystem::path defaultRoot();

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path versionFolder(const std::string& version) const;
    std::filesystem::path currentLink() const { return root_ / "current"; }
    // The version `current` names; absent when there is no link.
    std::optional<std::string> currentVersion() const;

    // A fresh private folder beside the versions to unpack into (same file system, so moving
    // it into place is a rename). What an abandoned installation left goes first.
    std::filesystem::path makeStagingFolder(const std::string& version) const;

    // Checks the unpacked release (its top folder, if it has exactly one, is the release) has
    // an executable bin/marlowind, moves it to <root>/<version> and points `current` at it.
    // Throws std::runtime_error with the reason; nothing is switched then.
    Installed install(const std::filesystem::path& staging, const std::string& version);

    // Points `current` back to what it named before and removes the installed folder.
    void rollBack(const Installed& installed);

    // The executable of the version `current` names.
    std::filesystem::path currentExecutable() const { return currentLink() / "bin" / "marlowind"; }

private:
    void pointCurrentAt(const std::string& version);
    void removeLeftovers() const;

    std::filesystem::path root_;
};

}  // namespace mw

#include "Marlowind/Update/Framework/InstallLocation.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace mw {
namespace fs = std::filesystem;
namespace {

// A version names one folder: no separators, no dot folders, nothing hidden.
bool isSafeVersionName(const std::string& version) {
    return !version.empty() && version.front() != '.' && version.find('/') == std::string::npos &&
           version.find('\0') == std::string::npos && version.size() <= 128;
}

// The folder holding the release inside an unpacked archive: the archive's only top folder,
// or the unpacked folder itself.
fs::path releaseFolderIn(const fs::path& staging) {
    std::vector<fs::directory_entry> entries;
    for (const auto& entry : fs::directory_iterator(staging)) {
        entries.push_back(entry);
    }
    if (entries.size() == 1 && entries.front().is_directory() && !entries.front().is_symlink()) {
        return entries.front().path();
    }
    return staging;
}

}  // namespace

InstallLocation::InstallLocation(fs::path root) : root_(std::move(root)) {}

fs::path InstallLocation::defaultRoot() {
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr && *home != '\0' ? home : "/") / ".local" / "lib" / "marlowind";
}

fs::path InstallLocation::versionFolder(const std::string& version) const {
    return root_ / version;
}

std::optional<std::string> InstallLocation::currentVersion() const {
    std::error_code error;
    const fs::path target = fs::read_symlink(currentLink(), error);
    if (error) {
        return std::nullopt;
    }
    return target.filename().string();
}

fs::path InstallLocation::makeStagingFolder(const std::string& version) const {
    if (!isSafeVersionName(version)) {
        throw std::runtime_error("the version \"" + version + "\" cannot name a folder");
    }
    fs::create_directories(root_);
    removeLeftovers();
    std::string pattern = (root_ / (".incoming-" + version + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder in " + root_.string());
    }
    return pattern;
}

InstallLocation::Installed InstallLocation::install(const fs::path& staging,
                                                    const std::string& version) {
    if (!isSafeVersionName(version)) {
        throw std::runtime_error("the version \"" + version + "\" cannot name a folder");
    }
    const fs::path release = releaseFolderIn(staging);
    const fs::path executable = release / "bin" / "marlowind";
    struct stat info {};
    if (::lstat(executable.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        (info.st_mode & S_IXUSR) == 0) {
        throw std::runtime_error("the update holds no executable bin/marlowind");
    }
    Installed installed{version, currentVersion()};
    if (installed.previous == version) {
        throw std::runtime_error("version " + version + " is the one in use");
    }
    const fs::path target = versionFolder(version);
    fs::remove_all(target);  // what a failed earlier attempt left
    fs::rename(release, target);
    ::chmod(target.c_str(), 0755);
    pointCurrentAt(version);
    return installed;
}

void InstallLocation::rollBack(const Installed& installed) {
    if (installed.previous) {
        pointCurrentAt(*installed.previous);
    } else {
        std::error_code ignored;
        fs::remove(currentLink(), ignored);
    }
    std::error_code ignored;
    fs::remove_all(versionFolder(installed.version), ignored);
}

void InstallLocation::removeLeftovers() const {
    // Only one installation runs at a time (one running instance), so any unpacked folder or
    // new link still here was left by one that was abandoned.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root_, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".incoming-", 0) == 0 || name.rfind(".current-", 0) == 0) {
            std::error_code ignored;
            fs::remove_all(entry.path(), ignored);
        }
    }
}

void InstallLocation::pointCurrentAt(const std::string& version) {
    // A relative link, so the whole folder can move; renamed over the old one in one step.
    const fs::path fresh = root_ / (".current-" + std::to_string(::getpid()));
    std::error_code ignored;
    fs::remove(fresh, ignored);
    fs::create_symlink(version, fresh);
    if (::rename(fresh.c_str(), currentLink().c_str()) != 0) {
        fs::remove(fresh, ignored);
        throw std::runtime_error("cannot switch " + currentLink().string());
    }
}

}  // namespace mw

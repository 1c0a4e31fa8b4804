/*
 * Keeps secrets in one JSON object, keyed by service and then account, each item holding a label
 * and a secret, in a file inside a private folder. Lookups open the folder without creating it and
 * treat anything missing, unreadable or malformed as empty. Changes go through modify, which
 * creates the folder, takes an exclusive flock on a sibling lock file and refuses a file that
 * exists but is not private. It then reads the file, applies the change and replaces the file by
 * rename.
 */
#include "Marlowind/Service/Keychain/FileSecretStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Coding/JsonText.h"

namespace mw {
namespace {

using fnd::FileDescriptor;

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

bool isPrivate(int fd, mode_t type, mode_t mode) {
    struct stat status {};
    // Compares the exact permission bits, including setuid, setgid and sticky: 0600 passes for a
    // file, while 0640 or 04600 fail.
    return ::fstat(fd, &status) == 0 && (status.st_mode & S_IFMT) == type &&
           status.st_uid == ::geteuid() && (status.st_mode & 07777) == mode;
}

std::string homeFolder() {
    // HOME counts only when absolute; an empty or relative value falls through to the user
    // database.
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        return home;
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return "";
}

std::string readAll(int fd) {
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // An interrupted read is retried; end of file or any other error returns what was read so
        // far, and the JSON parse then judges it.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace

FileSecretStore::FileSecretStore(std::filesystem::path path) : path_(std::move(path)) {}

std::filesystem::path FileSecretStore::defaultPath() {
    std::filesystem::path base;
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && *dataHome == '/') {
        base = dataHome;
    } else if (const std::string home = homeFolder(); !home.empty()) {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        return {};
    }
    // Example: XDG_DATA_HOME=/home/u/.data gives /home/u/.data/marlowind/keychain.json; without it
    // and with HOME=/home/u, the result is /home/u/.local/share/marlowind/keychain.json.
    return base / "marlowind" / "keychain.json";
}

int FileSecretStore::openFolder(bool create) const {
    if (path_.empty() || !path_.has_parent_path()) {
        return -1;
    }
    const std::filesystem::path folder = path_.parent_path();
    if (create) {
        // The folders above ours are ordinary ones; only our own is made private.
        std::error_code ignored;
        std::filesystem::create_directories(folder.parent_path(), ignored);
        ::mkdir(folder.c_str(), kFolderMode);
    }
    // Whether mkdir succeeded does not matter here; this open, with O_NOFOLLOW, and the exact 0700
    // owner check decide if the folder is used.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && !isPrivate(fd, S_IFDIR, kFolderMode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

nlohmann::json FileSecretStore::read(int folder) const {
    // O_NONBLOCK keeps the open from waiting on a FIFO placed at the name; the regular-file check
    // then rejects it.
    const FileDescriptor fd(
        ::openat(folder, path_.filename().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0 || !isPrivate(fd.get(), S_IFREG, kFileMode)) {
        return nlohmann::json::object();
    }
    try {
        nlohmann::json contents = nlohmann::json::parse(readAll(fd.get()));
        return contents.is_object() ? contents : nlohmann::json::object();
    } catch (const nlohmann::json::exception&) {
        return nlohmann::json::object();
    }
}

bool FileSecretStore::write(int folder, const nlohmann::json& contents) const {
    std::string text;
    try {
        text = fnd::encodeJsonText(contents, fnd::JsonFormatting::prettyPrinted);
    } catch (const fnd::JsonEncodingError&) {
        return false;
    }
    const std::string name = path_.filename().string();
    // The temporary file sits in the same folder, so renameat stays on one file system and
    // replaces the old file in one step.
    const std::string temporary = name + ".tmp";
    // A temporary file left by a crash is ours (the folder is private and we hold the lock).
    ::unlinkat(folder, temporary.c_str(), 0);
    {
        const FileDescriptor fd(::openat(folder, temporary.c_str(),
                                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                         kFileMode));
        // The umask may have taken bits away; it never adds any.
        if (fd.get() < 0 || ::fchmod(fd.get(), kFileMode) != 0 || !fd.writeAll(text) ||
            ::fsync(fd.get()) != 0) {
            ::unlinkat(folder, temporary.c_str(), 0);
            return false;
        }
    }
    if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        ::unlinkat(folder, temporary.c_str(), 0);
        return false;
    }
    // Syncing the folder makes the rename durable; if that fails, false is returned although the
    // new file is already in place.
    return ::fsync(folder) == 0;
}

template <class Change>
bool FileSecretStore::modify(Change change) {
    const FileDescriptor folder(openFolder(true));
    if (folder.get() < 0) {
        return false;
    }
    // The lock is a separate file, so the rename of the data file never replaces the inode being
    // locked; LOCK_EX blocks until another holder closes it.
    const std::string lockName = path_.filename().string() + ".lock";
    const FileDescriptor lock(::openat(folder.get(), lockName.c_str(),
                                       O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kFileMode));
    if (lock.get() < 0 || ::flock(lock.get(), LOCK_EX) != 0) {
        return false;
    }
    // A file that is there but not private is left alone rather than replaced: someone else
    // may have put it there, and its contents are not ours to trust.
    const FileDescriptor existing(::openat(folder.get(), path_.filename().c_str(),
                                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // A missing file (ENOENT) means a fresh store; any other open failure, such as ELOOP for a
    // symbolic link, refuses the change.
    if (existing.get() < 0 ? errno != ENOENT : !isPrivate(existing.get(), S_IFREG, kFileMode)) {
        return false;
    }
    nlohmann::json contents = read(folder.get());
    change(contents);
    return write(folder.get(), contents);  // the lock ends with the descriptor
}

bool FileSecretStore::store(const std::string& service, const std::string& account,
                            const std::string& label, const std::string& secret) {
    return modify([&](nlohmann::json& contents) {
        contents[service][account] = {{"label", label}, {"secret", secret}};
    });
}

std::optional<std::string> FileSecretStore::lookup(const std::string& service,
                                                   const std::string& account) const {
    // Reads without the lock, because the file is only ever replaced by rename, so a reader sees
    // either the old file or the new one whole.
    const FileDescriptor folder(openFolder(false));
    if (folder.get() < 0) {
        return std::nullopt;
    }
    const nlohmann::json contents = read(folder.get());
    const auto serviceItems = contents.find(service);
    if (serviceItems == contents.end() || !serviceItems->is_object()) {
        return std::nullopt;
    }
    const auto item = serviceItems->find(account);
    if (item == serviceItems->end() || !item->is_object()) {
        return std::nullopt;
    }
    const auto secret = item->find("secret");
    if (secret == item->end() || !secret->is_string()) {
        return std::nullopt;
    }
    return secret->get<std::string>();
}

bool FileSecretStore::remove(const std::string& service, const std::string& account) {
    const FileDescriptor folder(openFolder(false));
    if (folder.get() < 0) {
        // Nothing was ever stored where there is no folder; one that is not private is
        // refused.
        std::error_code error;
        // Example: a missing folder gives true, since there is nothing to remove; a dangling
        // symbolic link still exists by symlink_status and gives false, as does an empty path.
        return !path_.empty() && !std::filesystem::exists(
                                     std::filesystem::symlink_status(path_.parent_path(), error));
    }
    return modify([&](nlohmann::json& contents) {
        const auto serviceItems = contents.find(service);
        if (serviceItems != contents.end() && serviceItems->is_object()) {
            // The file is rewritten even when the account was not there; erasing a missing key
            // leaves the object unchanged.
            serviceItems->erase(account);
            if (serviceItems->empty()) {
                contents.erase(serviceItems);
            }
        }
    });
}

}  // namespace mw

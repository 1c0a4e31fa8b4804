#include "Marlowind/Service/Keychain/FileSecretStore.h"

#include "Foundation/System/FileDescriptor.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "Foundation/Coding/JsonText.h"

namespace mw {
namespace {

using fnd::FileDescriptor;

bool ensurePrivateDirectory(const std::filesystem::path& directory) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        return false;
    }
    ::chmod(directory.c_str(), 0700);
    return true;
}

}  // namespace

FileSecretStore::FileSecretStore(std::filesystem::path path) : path_(std::move(path)) {}

std::filesystem::path FileSecretStore::defaultPath() {
    std::filesystem::path base;
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && *dataHome == '/') {
        base = dataHome;
    } else if (const char* home = std::getenv("HOME"); home && *home != '\0') {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        base = std::filesystem::temp_directory_path();
    }
    return base / "marlowind" / "keychain.json";
}

nlohmann::json FileSecretStore::read() const {
    std::ifstream input(path_);
    if (!input) {
        return nlohmann::json::object();
    }
    std::stringstream text;
    text << input.rdbuf();
    try {
        nlohmann::json contents = nlohmann::json::parse(text.str());
        return contents.is_object() ? contents : nlohmann::json::object();
    } catch (const nlohmann::json::exception&) {
        return nlohmann::json::object();
    }
}

bool FileSecretStore::write(const nlohmann::json& contents) const {
    std::string text;
    try {
        text = fnd::encodeJsonText(contents, fnd::JsonFormatting::prettyPrinted);
    } catch (const fnd::JsonEncodingError&) {
        return false;
    }
    const std::filesystem::path temporary = path_.string() + ".tmp";
    {
        const FileDescriptor fd(
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (fd.get() < 0) {
            return false;
        }
        // The mode of an existing file is not changed by open().
        if (::fchmod(fd.get(), 0600) != 0 || !fd.writeAll(text) || ::fsync(fd.get()) != 0) {
            return false;
        }
    }
    return ::rename(temporary.c_str(), path_.c_str()) == 0;
}

template <class Change>
bool FileSecretStore::modify(Change change) {
    if (!ensurePrivateDirectory(path_.parent_path())) {
        return false;
    }
    const std::filesystem::path lockPath = path_.string() + ".lock";
    const FileDescriptor lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.get() < 0 || ::flock(lock.get(), LOCK_EX) != 0) {
        return false;
    }
    nlohmann::json contents = read();
    change(contents);
    return write(contents);  // the lock ends with the descriptor
}

bool FileSecretStore::store(const std::string& service, const std::string& account,
                            const std::string& label, const std::string& secret) {
    return modify([&](nlohmann::json& contents) {
        contents[service][account] = {{"label", label}, {"secret", secret}};
    });
}

std::optional<std::string> FileSecretStore::lookup(const std::string& service,
                                                   const std::string& account) const {
    const nlohmann::json contents = read();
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
    if (!std::filesystem::exists(path_)) {
        return true;
    }
    return modify([&](nlohmann::json& contents) {
        const auto serviceItems = contents.find(service);
        if (serviceItems != contents.end() && serviceItems->is_object()) {
            serviceItems->erase(account);
            if (serviceItems->empty()) {
                contents.erase(serviceItems);
            }
        }
    });
}

}  // namespace mw

/*
 * Implements the file-backed store. Reads take the mutex, reload the file only when its stat
 * identity differs from the last one recorded, then look up the cached object. Writes go through
 * update(): mutex, then the inter-process lock, then a reload, a change to a copy, and a
 * temp-file-and-rename write. Only after that does it adopt the copy and the new disk identity.
 * Loading never throws outward: an unreadable file leaves an empty object and a report, and a
 * corrupt one is renamed aside.
 */
#include "Marlowind/App/Settings/JsonFileUserDefaults.h"

#include "Foundation/System/FileDescriptor.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>
#include <utility>

namespace mw {
namespace {

using fnd::FileDescriptor;

// Holds an exclusive advisory lock on the suite's lock file for the life of the object, so
// read-modify-write cycles of several processes do not interleave. When the lock file cannot
// be opened (a read-only folder) the store still works within this process.
class InterProcessLock {
public:
    explicit InterProcessLock(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_.isOpen()) {
            // flock is retried only when a signal interrupted it. Any other failure leaves the
            // write unserialised across processes but still serialised by the mutex.
            while (::flock(fd_.get(), LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~InterProcessLock() {
        if (fd_.isOpen()) {
            ::flock(fd_.get(), LOCK_UN);
        }
    }
    InterProcessLock(const InterProcessLock&) = delete;
    InterProcessLock& operator=(const InterProcessLock&) = delete;

private:
    FileDescriptor fd_;
};

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Reads errno at the moment of the call, so it must follow the failing system call before anything
// else can overwrite errno.
std::string errnoText() {
    return std::strerror(errno);
}

// Flushing the folder makes the rename itself durable; a failure to open or flush it is ignored.
void syncDirectory(const std::filesystem::path& directory) {
    const FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.isOpen()) {
        ::fsync(fd.get());
    }
}

}  // namespace

bool JsonFileUserDefaults::DiskVersion::operator==(const DiskVersion& other) const {
    return exists == other.exists && device == other.device && inode == other.inode &&
           sizeBytes == other.sizeBytes && sameTime(modified, other.modified) &&
           sameTime(changed, other.changed);
}

JsonFileUserDefaults::JsonFileUserDefaults(std::filesystem::path directory, std::string suiteName,
                                           DiagnosticSink diagnostics)
    : directory_(std::move(directory)),
      filePath_(directory_ / (suiteName + ".json")),
      lockPath_(directory_ / (suiteName + ".json.lock")),
      diagnostics_(std::move(diagnostics)) {}

std::optional<nlohmann::json> JsonFileUserDefaults::object(std::string_view key) const {
    std::lock_guard lock(mutex_);
    refreshIfChanged();
    const auto it = values_.find(key);
    if (it == values_.end()) {
        return std::nullopt;
    }
    return *it;
}

bool JsonFileUserDefaults::set(std::string_view key, const nlohmann::json& value) {
    return update([&](nlohmann::json& values) { values[std::string(key)] = value; });
}

bool JsonFileUserDefaults::remove(std::string_view key) {
    return update([&](nlohmann::json& values) { values.erase(std::string(key)); });
}

nlohmann::json JsonFileUserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    refreshIfChanged();
    return values_;
}

JsonFileUserDefaults::DiskVersion JsonFileUserDefaults::currentDiskVersion() const {
    struct stat info {};
    // A failed stat, most often a missing file, gives the all-default version, so two looks at a
    // missing file compare equal and cause no reload.
    if (::stat(filePath_.c_str(), &info) != 0) {
        return DiskVersion{};
    }
    DiskVersion version;
    version.exists = true;
    version.device = info.st_dev;
    version.inode = info.st_ino;
    version.sizeBytes = info.st_size;
    version.modified = info.st_mtim;
    version.changed = info.st_ctim;
    return version;
}

void JsonFileUserDefaults::refreshIfChanged() const {
    // The first access always loads. Later ones reload only when some stat field differs; for
    // example, another process's rename brings a new inode.
    if (loadState_ == LoadState::loaded && currentDiskVersion() == loadedVersion_) {
        return;
    }
    loadFromDisk();
}

void JsonFileUserDefaults::loadFromDisk() const {
    // State and version are recorded before reading, so a file that cannot be read is not retried
    // or reported again on every access until it changes on disk.
    loadState_ = LoadState::loaded;
    loadedVersion_ = currentDiskVersion();
    values_ = nlohmann::json::object();
    if (!loadedVersion_.exists) {
        return;
    }
    std::ifstream in(filePath_, std::ios::binary);
    if (!in) {
        report("cannot read settings file " + filePath_.string() + ": " + errnoText());
        return;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        moveAsideCorruptFile(parsed.is_discarded() ? "not valid JSON" : "not a JSON object");
        return;
    }
    values_ = std::move(parsed);
}

void JsonFileUserDefaults::moveAsideCorruptFile(const std::string& reason) const {
    std::filesystem::path target = filePath_;
    target += ".corrupt";
    for (int n = 1; std::filesystem::exists(target); ++n) {
        target = filePath_;
        target += ".corrupt." + std::to_string(n);
    }
    std::error_code error;
    std::filesystem::rename(filePath_, target, error);
    if (error) {
        report("settings file " + filePath_.string() + " is " + reason +
               " and could not be moved aside (" + error.message() + "); starting empty");
        return;
    }
    // After the move the file is gone, so the recorded version becomes the missing one and the
    // next access does not reload. After a failed move, the corrupt file's version stays recorded
    // and it is not reparsed.
    loadedVersion_ = currentDiskVersion();
    report("settings file " + filePath_.string() + " is " + reason + "; moved it to " +
           target.string() + " and started empty");
}

bool JsonFileUserDefaults::update(const std::function<void(nlohmann::json&)>& change) {
    std::lock_guard lock(mutex_);
    std::error_code error;
    std::filesystem::create_directories(directory_, error);
    if (error) {
        report("cannot create settings folder " + directory_.string() + ": " + error.message());
        return false;
    }
    const InterProcessLock processLock(lockPath_);
    // Another process may have written since we last looked: start from what is on disk.
    refreshIfChanged();
    // The change is applied to a copy, so a failed write leaves the cached values matching the
    // disk.
    nlohmann::json changed = values_;
    change(changed);
    if (!writeToDisk(changed.dump(2) + "\n")) {
        return false;
    }
    values_ = std::move(changed);
    // Recording the version of the file just written keeps the next read from reloading it.
    loadedVersion_ = currentDiskVersion();
    return true;
}

bool JsonFileUserDefaults::writeToDisk(const std::string& text) {
    // mkstemp replaces the trailing XXXXXX with a unique suffix. Keeping the temporary file beside
    // the target keeps the rename on one file system.
    std::string temporary = filePath_.string() + ".XXXXXX";
    const FileDescriptor fd(::mkstemp(temporary.data()));
    if (!fd.isOpen()) {
        report("cannot write settings file " + filePath_.string() + ": " + errnoText());
        return false;
    }
    // Permissions are set before any data lands, and each step runs only if the previous one
    // succeeded.
    const bool written =
        ::fchmod(fd.get(), 0600) == 0 && fd.writeAll(text) && ::fsync(fd.get()) == 0;
    if (!written || ::rename(temporary.c_str(), filePath_.c_str()) != 0) {
        report("cannot write settings file " + filePath_.string() + ": " + errnoText());
        ::unlink(temporary.c_str());
        return false;
    }
    syncDirectory(directory_);
    return true;
}

void JsonFileUserDefaults::report(const std::string& line) const {
    if (diagnostics_) {
        diagnostics_(line);
    } else {
        std::cerr << "marlowind: " << line << '\n';
    }
}

}  // namespace mw

#pragma once

#include "Marlowind/App/Settings/UserDefaults.h"

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

namespace mw {

// A user-defaults suite kept as one JSON object in the file "<directory>/<suite>.json".
//
// - Every write is atomic: the whole object goes to a temporary file in the same folder, which
//   is flushed to disk and renamed over the old file; then the folder itself is flushed. A crash
//   leaves either the old or the new file, never a torn one.
// - Writers in several processes are serialised by an advisory lock on "<suite>.json.lock", and
//   each write re-reads the file under that lock, so a key written by another process is never
//   lost by a write here.
// - Reads notice when the file changed on disk (another process wrote it) and load it again.
// - A file that is not a JSON object is moved aside to "<suite>.json.corrupt" (or
//   ".corrupt.1", ".corrupt.2", ... when earlier ones exist; none is ever overwritten or
//   deleted), one line goes to the diagnostics sink, and the suite starts empty.
//
// THREADING CONTRACT: safe from any thread; one mutex serialises the threads of this process,
// the lock file serialises processes.
class JsonFileUserDefaults final : public UserDefaults {
public:
    // Receives one line (without newline) per problem with the file; the default writes to
    // standard error.
    using DiagnosticSink = std::function<void(const std::string& line)>;

    JsonFileUserDefaults(std::filesystem::path directory, std::string suiteName,
                         DiagnosticSink diagnostics = {});

    const std::filesystem::path& filePath() const { return filePath_; }

    std::optional<nlohmann::json> object(std::string_view key) const override;
    bool set(std::string_view key, const nlohmann::json& value) override;
    bool remove(std::string_view key) override;
    nlohmann::json dictionaryRepresentation() const override;

private:
    // What identifies one version of the file on disk; an atomic replacement changes the inode
    // and the change time even when the size stays the same.
    struct DiskVersion {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t sizeBytes = 0;
        timespec modified{};
        timespec changed{};

        bool operator==(const DiskVersion& other) const;
    };

    enum class LoadState { notLoaded, loaded };

    DiskVersion currentDiskVersion() const;
    void refreshIfChanged() const;
    void loadFromDisk() const;
    void moveAsideCorruptFile(const std::string& reason) const;
    bool update(const std::function<void(nlohmann::json&)>& change);
    bool writeToDisk(const std::string& text);
    void report(const std::string& line) const;

    std::filesystem::path directory_;
    std::filesystem::path filePath_;
    std::filesystem::path lockPath_;
    DiagnosticSink diagnostics_;

    mutable std::mutex mutex_;
    mutable nlohmann::json values_ = nlohmann::json::object();
    mutable LoadState loadState_ = LoadState::notLoaded;
    mutable DiskVersion loadedVersion_;
};

}  // namespace mw

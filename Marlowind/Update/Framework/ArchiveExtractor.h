#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace mw {

// Unpacks a release archive (tar, optionally gzip/xz/bzip2/zstd compressed, or zip) into an
// empty folder, refusing anything that could reach outside it or that an application folder
// has no business holding: absolute names, ".." parts, symbolic links whose target is absolute
// or leads out of the folder, hard links, devices, FIFOs and sockets, set-uid, set-gid and
// sticky bits, and more entries or bytes than a release can have. Nothing is followed through
// a symbolic link while writing. Files keep their execute bits; nothing is group- or
// world-writable.
//
// THREADING CONTRACT: stateless; one call runs on the calling thread (a worker), `progress`
// is called there.
class ArchiveExtractor {
public:
    struct Limits {
        std::uint64_t maximumEntries = 100000;
        std::uint64_t maximumBytes = 4ull * 1024 * 1024 * 1024;
    };

    // Progress from 0 to 1 by the share of the archive read. `cancelled` stops the work at
    // the next entry. Returns the reason for a refusal or failure; the caller removes the
    // folder then.
    static std::optional<std::string> extract(const std::filesystem::path& archive,
                                              const std::filesystem::path& destination,
                                              const std::function<void(double)>& progress,
                                              const std::atomic<bool>& cancelled, Limits limits);
    static std::optional<std::string> extract(const std::filesystem::path& archive,
                                              const std::filesystem::path& destination,
                                              const std::function<void(double)>& progress,
                                              const std::atomic<bool>& cancelled) {
        return extract(archive, destination, progress, cancelled, Limits{});
    }

    // Why an entry of this name, type, mode and link target may not be unpacked; absent when
    // it may. `linkTarget` is set for symbolic and hard links only.
    static std::optional<std::string> refusalFor(const std::string& name, unsigned fileType,
                                                 unsigned mode,
                                                 const std::optional<std::string>& symlinkTarget,
                                                 bool isHardLink);
};

}  // namespace mw

#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace mw {

// One download in flight; cancel() stops it and removes what was written.
//
// THREADING CONTRACT: cancel() from the main thread.
class ArchiveDownload {
public:
    virtual ~ArchiveDownload() = default;
    virtual void cancel() = 0;
};

// Fetches a release archive into a file, reporting the bytes as they arrive.
//
// THREADING CONTRACT: start() on the main thread; the handlers run on the main loop, never
// inside start(), and not at all once the download is cancelled or destroyed.
class ArchiveDownloader {
public:
    struct Handlers {
        // The size the server announced (when it did), once, before any data.
        std::function<void(std::uint64_t)> onExpectedLength;
        // More bytes were written to the file.
        std::function<void(std::uint64_t)> onData;
        // The end: absent on success, else why it failed (the file is removed then).
        std::function<void(const std::optional<std::string>&)> onFinished;
    };

    virtual ~ArchiveDownloader() = default;
    virtual std::unique_ptr<ArchiveDownload> start(const std::string& url,
                                                   const std::filesystem::path& file,
                                                   std::optional<std::uint64_t> expectedLength,
                                                   Handlers handlers) = 0;
};

}  // namespace mw

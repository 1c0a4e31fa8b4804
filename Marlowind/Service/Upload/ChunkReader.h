#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Marlowind/Service/Upload/ChunkPlan.h"

namespace mw {

// The file side of the upload: the check made before the first chunk (the file is there, is
// a regular file, can be opened for reading and has the size the description declares) and
// the reading of one chunk's bytes when its job runs, so that only the chunk in flight is held
// in memory.
//
// THREADING CONTRACT: stateless; callable from any thread.
class ChunkReader {
public:
    // nullopt when the file is fit to upload; otherwise why not, for the log.
    static std::optional<std::string> checkFile(const std::filesystem::path& path,
                                                std::int64_t expectedSizeBytes);
    // The chunk's bytes; nullptr when they cannot all be read.
    static std::shared_ptr<std::string> read(const std::filesystem::path& path,
                                             const ChunkRange& range);
};

}  // namespace mw

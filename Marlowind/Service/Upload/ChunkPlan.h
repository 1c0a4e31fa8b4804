#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Marlowind/Service/Http/HttpRequest.h"

namespace mw {

// The byte range of one chunk, start inclusive, end exclusive; written "start..<end".
//
// THREADING CONTRACT: plain value; no shared state.
struct ChunkRange {
    std::int64_t start = 0;
    std::int64_t end = 0;

    std::int64_t byteCount() const { return end - start; }
    std::string text() const;
    auto operator<=>(const ChunkRange&) const = default;
};

// How a file of N bytes is cut for the upload: chunks of 8 MiB from the start, the last one
// shorter, none for an empty file; and the two headers each chunk carries.
//
// THREADING CONTRACT: stateless; callable from any thread.
class ChunkPlan {
public:
    static constexpr std::int64_t kChunkSizeBytes = 8'388'608;

    static std::vector<ChunkRange> ranges(std::int64_t fileSizeBytes);
    // "Content-Length" = the chunk's byte count, then "Content-Range" = "bytes S-E/N".
    static std::vector<HttpHeader> headers(const ChunkRange& range, std::int64_t fileSizeBytes);
};

}  // namespace mw

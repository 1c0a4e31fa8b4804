/*
 * Cuts a file into consecutive 8 MiB ranges and builds the two headers each range is sent with.
 * For a 10-byte file, ranges gives one range 0..<10 and headers gives Content-Length "10" and
 * Content-Range "bytes 0-9/10"; an empty file gives no ranges.
 */
#include "Marlowind/Service/Upload/ChunkPlan.h"

#include <algorithm>

namespace mw {

std::string ChunkRange::text() const {
    return std::to_string(start) + "..<" + std::to_string(end);
}

std::vector<ChunkRange> ChunkPlan::ranges(std::int64_t fileSizeBytes) {
    std::vector<ChunkRange> result;
    for (std::int64_t start = 0; start < fileSizeBytes; start += kChunkSizeBytes) {
        result.push_back(ChunkRange{start, std::min(start + kChunkSizeBytes, fileSizeBytes)});
    }
    return result;
}

// Content-Range's last byte is inclusive while ChunkRange's end is exclusive, hence end - 1.
std::vector<HttpHeader> ChunkPlan::headers(const ChunkRange& range, std::int64_t fileSizeBytes) {
    return {
        {"Content-Length", std::to_string(range.byteCount())},
        {"Content-Range", "bytes " + std::to_string(range.start) + "-" +
                              std::to_string(range.end - 1) + "/" + std::to_string(fileSizeBytes)},
    };
}

}  // namespace mw

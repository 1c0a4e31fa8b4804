#pragma once

#include <cstdint>

namespace mw {

// The arithmetic of the overall upload percentage, in whole steps:
// a chunk of n bytes at fraction f counts n * floor(100 f) / 100 bytes; a file whose chunks
// count S of its N bytes counts floor(100 S / N) * filesize / 100 bytes of its declared size;
// the percentage is floor(sum of the files' counts / T * 100) with T the declared total.
// So it reaches 100 only when every file's last chunk has reported fraction 1.
//
// THREADING CONTRACT: stateless; callable from any thread.
class UploadProgress {
public:
    static std::int64_t chunkBytes(std::int64_t chunkByteCount, double fraction);
    static std::int64_t fileBytes(std::int64_t chunkBytesSum, std::int64_t fileByteCount,
                                  std::int64_t declaredFileSize);
    // With a declared total of zero nothing is ever sent, so the percentage is 100.
    static int overallPercentage(std::int64_t fileBytesSum, std::int64_t declaredTotal);
};

}  // namespace mw

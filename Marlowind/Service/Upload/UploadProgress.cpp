/*
 * Converts chunk fractions into counted bytes and then into a whole percentage, truncating at each
 * step.
 */
#include "Marlowind/Service/Upload/UploadProgress.h"

namespace mw {

std::int64_t UploadProgress::chunkBytes(std::int64_t chunkByteCount, double fraction) {
    // Example: 8388608 bytes at fraction 0.555 gives percent 55, so the chunk counts 8388608 * 55
    // / 100 = 4613734 bytes.
    const auto percent = static_cast<std::int64_t>(100.0 * fraction);
    return chunkByteCount * percent / 100;
}

std::int64_t UploadProgress::fileBytes(std::int64_t chunkBytesSum, std::int64_t fileByteCount,
                                       std::int64_t declaredFileSize) {
    // A file with no bytes has no ratio, so it counts 0.
    if (fileByteCount <= 0) {
        return 0;
    }
    const double fileFraction =
        static_cast<double>(chunkBytesSum) / static_cast<double>(fileByteCount);
    const auto percent = static_cast<std::int64_t>(100.0 * fileFraction);
    return percent * declaredFileSize / 100;
}

int UploadProgress::overallPercentage(std::int64_t fileBytesSum, std::int64_t declaredTotal) {
    if (declaredTotal <= 0) {
        return 100;
    }
    // Example: 50 counted bytes of 200 declared gives 25.
    return static_cast<int>(static_cast<double>(fileBytesSum) / static_cast<double>(declaredTotal) *
                            100.0);
}

}  // namespace mw

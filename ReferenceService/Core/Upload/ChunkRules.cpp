/*
 * Decides what to do with one PUT from its headers alone. The checks run in a fixed order: a
 * missing or oversized length, a missing or malformed range, a wrong total, then where the span
 * lies relative to heldBytes. Each refusal therefore reports the first problem found in that
 * order.
 */
#include "ReferenceService/Core/Upload/ChunkRules.h"

namespace mws {
namespace {

ChunkDecision refuse(int status, std::string message) {
    return ChunkDecision{ChunkDecision::Action::refuse, 0, status, std::move(message)};
}

}  // namespace

ChunkDecision ChunkRules::decide(std::optional<std::uint64_t> contentLength,
                                 std::optional<std::string_view> contentRange,
                                 std::uint64_t declaredBytes, std::uint64_t heldBytes) {
    if (!contentLength) {
        return refuse(411, "Content-Length is required");
    }
    if (*contentLength > maxChunkBytes) {
        return refuse(413, "a chunk carries at most 8388608 bytes");
    }
    if (!contentRange) {
        return refuse(400, "Content-Range is required");
    }
    std::optional<ContentRange> range = ContentRange::parse(*contentRange);
    if (!range) {
        return refuse(400, "Content-Range must read \"bytes first-last/total\"");
    }
    // The total must equal the declared size. For example, "bytes 0-99/500" is refused for a file
    // declared with 400 bytes.
    if (range->totalBytes != declaredBytes) {
        return refuse(400, "size mismatch: the file was declared with " +
                               std::to_string(declaredBytes) + " bytes");
    }
    if (!range->span) {
        if (*contentLength != 0) {
            return refuse(400, "\"bytes */total\" carries no body");
        }
        return ChunkDecision{ChunkDecision::Action::report, heldBytes, 0, ""};
    }
    const ContentRange::Span& span = *range->span;
    // For a file declared with 500 bytes, the last byte index may be at most 499.
    if (span.last >= declaredBytes) {
        return refuse(413, "the chunk reaches beyond the declared size");
    }
    if (*contentLength != span.length()) {
        return refuse(400, "Content-Length does not match Content-Range");
    }
    // With 100 bytes held, span 100-199 is appended at 100 and span 0-49 is compared. Span 50-149
    // overlaps the end and span 150-199 leaves a gap, so both fall through to the 416 refusal.
    if (span.first == heldBytes) {
        return ChunkDecision{ChunkDecision::Action::append, span.first, 0, ""};
    }
    if (span.last < heldBytes) {
        return ChunkDecision{ChunkDecision::Action::compare, span.first, 0, ""};
    }
    return refuse(416, "the chunk does not continue the file: " + std::to_string(heldBytes) +
                           " bytes are held");
}

}  // namespace mws

// The chunk rules: what one PUT of an upload may do, from its headers and what is held.

#include "Fuzz/Targets/FuzzInput.h"
#include "ReferenceService/Core/Upload/ChunkRules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    // Each number is shifted right by 0 to 63 bits chosen from the flags, so small lengths and
    // sizes, where the boundary cases lie, are common.
    const std::uint64_t flags = input.number();
    const std::uint64_t length = input.number() >> (flags & 63);
    const std::uint64_t declared = input.number() >> ((flags >> 8) & 63);
    // Capping at declared keeps held <= declared, so declared - held below cannot wrap.
    const std::uint64_t held = std::min(declared, input.number() >> ((flags >> 16) & 63));
    const std::string_view range = input.rest();
    // Bits 24 and 25 decide whether each header is present at all, so the absent-header cases are
    // reached too.
    const std::optional<std::uint64_t> contentLength =
        (flags & (1u << 24)) ? std::optional<std::uint64_t>(length) : std::nullopt;
    const std::optional<std::string_view> contentRange =
        (flags & (1u << 25)) ? std::optional<std::string_view>(range) : std::nullopt;
    const mws::ChunkDecision decision =
        mws::ChunkRules::decide(contentLength, contentRange, declared, held);
    using Action = mws::ChunkDecision::Action;
    if (decision.action == Action::append) {
        // Appending continues the file exactly where it stands and never past its size.
        fuzz::require(contentLength.has_value());
        fuzz::require(decision.offset == held);
        fuzz::require(*contentLength <= mws::ChunkRules::maxChunkBytes);
        fuzz::require(*contentLength <= declared - held);
    }
    if (decision.action == Action::compare) {
        fuzz::require(contentLength.has_value());
        // Written as a subtraction so a large offset plus length cannot overflow: the compared
        // bytes must lie inside what is already held.
        fuzz::require(decision.offset <= held && *contentLength <= held - decision.offset);
    }
    if (decision.action == Action::refuse) {
        fuzz::require(decision.status >= 400 && decision.status < 500);
    }
    return 0;
}

// "Content-Range" of a chunk, as a client sends it.

#include <string>

#include "Fuzz/Targets/FuzzInput.h"
#include "ReferenceService/Core/Upload/ContentRange.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view header(reinterpret_cast<const char*>(data), size);
    const auto range = mws::ContentRange::parse(header);
    if (range && range->span) {
        fuzz::require(range->span->first <= range->span->last);
        fuzz::require(range->span->length() >= 1);
        // Only the canonical form is accepted, so writing it again gives the same text.
        const std::string canonical = "bytes " + std::to_string(range->span->first) + "-" +
                                      std::to_string(range->span->last) + "/" +
                                      std::to_string(range->totalBytes);
        fuzz::require(mws::ContentRange::parse(canonical).has_value());
    }
    return 0;
}

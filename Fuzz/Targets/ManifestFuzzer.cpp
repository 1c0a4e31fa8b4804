// The capture manifest "marlowind upload" reads.

#include <stdexcept>

#include "Fuzz/Targets/FuzzInput.h"
#include "Marlowind/Service/Upload/ManifestEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        // A runtime_error from parsing counts as a clean refusal; every accepted entry must have a
        // known type and a filename with no '/'.
        for (const mw::ManifestEntry& entry : mw::ManifestEntry::parse(text, "fuzz")) {
            fuzz::require(mw::ManifestEntry::isKnownType(entry.type));
            fuzz::require(entry.filename.find('/') == std::string::npos);
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}

// How a request's body is framed: its method and Content-Length headers.

#include <vector>

#include "Fuzz/Targets/FuzzInput.h"
#include "ReferenceService/Core/Http/RequestFraming.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::uint64_t flags = input.number();
    const std::string method(input.part());
    std::vector<std::string> lengths;
    for (std::uint64_t count = flags & 3; count > 0; --count) {
        lengths.emplace_back(input.part());
    }
    const std::uint64_t limit = input.number();
    const auto refusal = mws::RequestFraming::check(method, lengths, (flags & 4) != 0, limit);
    if (!refusal) {
        // An accepted body always has exactly one plain length within the limit.
        fuzz::require((flags & 4) == 0 && lengths.size() <= 1);
        if (lengths.size() == 1) {
            fuzz::require(std::stoull(lengths.front()) <= limit);
        }
    }
    return 0;
}

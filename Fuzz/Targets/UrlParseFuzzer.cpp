// Addresses handed to the client by the service (upload and editor addresses).

#include "Fuzz/Targets/FuzzInput.h"
#include "Marlowind/Service/Url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::string_view first = input.part();
    if (const auto url = mw::Url::parse(first)) {
        fuzz::require(!url->scheme().empty() && !url->host().empty());
        // What was parsed parses again to the same parts.
        const auto again = mw::Url::parse(url->string());
        fuzz::require(again.has_value());
        fuzz::require(again->host() == url->host() && again->path() == url->path());
    }
    const std::string_view host = input.part();
    const std::string_view path = input.rest();
    if (const auto built = mw::Url::fromComponents("https", host, path)) {
        fuzz::require(mw::Url::parse(built->string()).has_value());
    }
    return 0;
}

// The session cookie on its way into the shared cookie store and out again.

#include "Fuzz/Targets/FuzzInput.h"
#include "Marlowind/Service/Http/curl/CurlCookieStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::uint64_t flags = input.number();
    mw::HttpCookie cookie;
    cookie.name = std::string(input.part());
    cookie.value = std::string(input.part());
    cookie.domain = std::string(input.part());
    cookie.path = std::string(input.rest());
    cookie.secure = (flags & 1) != 0;
    mw::CurlCookieStore store;
    if (store.setCookie(cookie)) {
        // What was stored comes back unchanged, and only once.
        const auto cookies = store.cookies();
        fuzz::require(cookies.size() == 1);
        fuzz::require(cookies.front() == cookie);
        fuzz::require(store.setCookie(cookie));
        fuzz::require(store.cookies().size() == 1);
    } else {
        fuzz::require(store.cookies().empty());
    }
    return 0;
}

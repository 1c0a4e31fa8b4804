// The sign-in callback address any web page can make the browser open, and its query.

#include <sstream>

#include "Fuzz/Targets/FuzzInput.h"
#include "Marlowind/Service/Session/SessionCallback.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string url(reinterpret_cast<const char*>(data), size);
    std::ostringstream printed;
    const auto sessionId = mw::SessionCallback::sessionId({url}, printed);
    const auto items = mw::SessionCallback::queryItems(url);
    // A session identifier comes only from a query item named exactly "session_id".
    if (sessionId) {
        fuzz::require(items.has_value());
        bool named = false;
        for (const auto& item : *items) {
            named = named || (item.name == "session_id" && item.value == sessionId);
        }
        fuzz::require(named);
        fuzz::require(printed.str().empty());
    } else {
        fuzz::require(!printed.str().empty());
    }
    return 0;
}

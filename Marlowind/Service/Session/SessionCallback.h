#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mw {

// The end of the browser sign-in: the service opens an address of the application's URL
// scheme whose query carries "session_id". Only the first address handed over counts; its
// scheme, host and path are not examined. A malformed one prints "Invalid URL or session id
// missing" or "session id missing" on standard output and gives nothing.
//
// THREADING CONTRACT: stateless; main thread (it prints).
class SessionCallback {
public:
    // The session identifier of the first address (an empty value is accepted as is).
    static std::optional<std::string> sessionId(const std::vector<std::string>& urls,
                                                std::ostream& standardOutput);

    struct QueryItem {
        std::string name;
        std::optional<std::string> value;  // nullopt for an item without "="
    };
    // The percent-decoded query items of an absolute address; nullopt when it is not one or
    // has no query.
    static std::optional<std::vector<QueryItem>> queryItems(std::string_view url);
};

}  // namespace mw

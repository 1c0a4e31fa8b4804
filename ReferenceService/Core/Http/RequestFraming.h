#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mws {

// Whether a request's body can be read safely, decided from its method and headers before
// anything of the body is read. The HTTP library reads chunked bodies and bodies without a
// length until the client stops, whatever they weigh, so only one plain Content-Length is
// accepted:
// - any Transfer-Encoding: 411 (send a Content-Length instead);
// - POST, PUT and PATCH without Content-Length: 411;
// - more than one Content-Length, or one above the limit: 413;
// - a Content-Length that is not plain decimal digits: 400.
// Every refusal closes the connection, since the body is left unread.
//
// THREADING CONTRACT: pure function; callable from any thread.
class RequestFraming {
public:
    struct Refusal {
        int status;
        std::string message;
    };

    // `contentLengths`: every Content-Length value, in order; `hasTransferEncoding`: whether
    // the header is there at all (any value, any letter case).
    static std::optional<Refusal> check(const std::string& method,
                                        const std::vector<std::string>& contentLengths,
                                        bool hasTransferEncoding, std::uint64_t maxBodyBytes);
};

}  // namespace mws

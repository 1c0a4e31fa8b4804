#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Marlowind/Service/HttpMethod.h"
#include "Marlowind/Service/Url.h"

namespace mw {

// One header line as it goes on the wire; requests keep their headers in the order given.
using HttpHeader = std::pair<std::string, std::string>;

// What the transport sends: method, absolute address, the request's own headers in order and
// the body bytes (none for GET and for a POST without parameters). The transport adds only
// what every request carries (Host, Accept, the matching cookies, the body's length).
// Copies share the body, which is never changed once made: an 8 MiB chunk sent again by the
// retry rule is not copied for every attempt.
//
// THREADING CONTRACT: plain value; the shared body is immutable, so copies may live on any
// thread.
struct HttpRequest {
    HttpMethod method = HttpMethod::get;
    Url url;
    std::vector<HttpHeader> headers;
    std::shared_ptr<const std::string> body;
};

}  // namespace mw

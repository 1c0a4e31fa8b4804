#pragma once

#include <string>

namespace mw {

// One cookie for the shared cookie store. The domain is an exact host (no subdomains), and a
// `secure` cookie is only ever sent over https.
//
// THREADING CONTRACT: plain value; no shared state.
struct HttpCookie {
    std::string name;
    std::string value;
    std::string domain;
    std::string path;
    bool secure = true;

    bool operator==(const HttpCookie&) const = default;
};

}  // namespace mw

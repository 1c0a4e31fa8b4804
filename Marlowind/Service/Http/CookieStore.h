#pragma once

#include <vector>

#include "Marlowind/Service/HttpCookie.h"

namespace mw {

// The cookie store every request of a session shares. A cookie replaces an earlier one of the
// same name, domain and path; it is sent only to its exact host, on paths under its path, and,
// when secure, only over https.
//
// THREADING CONTRACT: every method may be called from any thread.
class CookieStore {
public:
    virtual ~CookieStore() = default;
    // False when the cookie cannot be stored (a name or value with characters a cookie may not
    // carry); nothing is stored then.
    virtual bool setCookie(const HttpCookie& cookie) = 0;
    virtual std::vector<HttpCookie> cookies() const = 0;
};

}  // namespace mw

/*
 * Maps each session call to its path and HTTP method.
 */
#include "Marlowind/Service/AuthorizationEndpoint.h"

namespace mw {

std::string AuthorizationEndpoint::path() const {
    switch (case_) {
        case Case::me:
            return "/api/auth/session/me";
        case Case::logout:
            return "/api/auth/session/logout";
    }
    // Reached only by a value outside the two cases, which gets an empty path.
    return {};
}

HttpMethod AuthorizationEndpoint::method() const {
    // Every case but `me` is POST.
    return case_ == Case::me ? HttpMethod::get : HttpMethod::post;
}

}  // namespace mw

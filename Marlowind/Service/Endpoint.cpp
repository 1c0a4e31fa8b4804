/*
 * Fills in an endpoint's shared parts: the host from the server environment, the assembled address
 * and the body encoding.
 */
#include "Marlowind/Service/Endpoint.h"

#include "Marlowind/Service/ServerEnvironment.h"

namespace mw {

std::string Endpoint::host() const {
    return ServerEnvironment::apiHost();
}

std::optional<Url> Endpoint::url() const {
    return Url::fromComponents(scheme(), host(), path());
}

ParameterEncoding Endpoint::encoding() const {
    // Any parameters at all, even an empty object, select JSON.
    return parameters() ? ParameterEncoding::json : ParameterEncoding::url;
}

}  // namespace mw

#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "Marlowind/Service/HttpMethod.h"
#include "Marlowind/Service/Url.h"

namespace mw {

// How the parameters of a request travel: as a JSON body, or (with no parameters) not at all.
enum class ParameterEncoding { json, url };

// One call of the service: where it goes, with which method and which JSON body. Addresses are
// always https on the API host of the selected server family and carry no query string.
//
// THREADING CONTRACT: immutable after construction; `url` reads the environment and is safe
// from any thread.
class Endpoint {
public:
    virtual ~Endpoint() = default;

    std::string scheme() const { return "https"; }
    std::string host() const;
    virtual std::string path() const = 0;
    // Scheme, host and path assembled; nullopt when they do not form a valid address.
    std::optional<Url> url() const;
    virtual HttpMethod method() const = 0;
    // The body as a JSON object, or nullopt for none.
    virtual std::optional<nlohmann::ordered_json> parameters() const = 0;
    ParameterEncoding encoding() const;
};

}  // namespace mw

#pragma once

#include <string_view>

namespace mw {

// THREADING CONTRACT: plain value; no shared state.
enum class HttpMethod { get, post, put };

constexpr std::string_view methodName(HttpMethod method) {
    switch (method) {
        case HttpMethod::get:
            return "GET";
        case HttpMethod::post:
            return "POST";
        case HttpMethod::put:
            return "PUT";
    }
    return "GET";
}

}  // namespace mw

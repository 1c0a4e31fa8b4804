#pragma once

#include <optional>
#include <string_view>

namespace mws {

// A page, script or style sheet of the browser side, compiled into the service.
struct WebAsset {
    std::string_view text;
    std::string_view contentType;
};

// The asset with this file name ("editor.html", "editor.js", "service.css"), if there is one.
//
// THREADING CONTRACT: reads constant data; callable from any thread.
std::optional<WebAsset> webAsset(std::string_view name);

}  // namespace mws

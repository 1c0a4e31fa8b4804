#pragma once

#include "Foundation/Geometry/Point.h"
#include "Foundation/Geometry/Size.h"

#include <cstdint>
#include <optional>
#include <string>

namespace rrc {

// What an element lookup read, before it becomes an ElementInfo. The value and label are
// kept as their printed strings (the only kind the lookup produces). `pos` is the element's
// top-left corner relative to its screen's top-left corner, in points.
//
// THREADING CONTRACT: plain value.
struct RawAXElementInfo {
    std::optional<std::int64_t> id;
    std::optional<std::string> axTitle;
    std::optional<std::string> axValue;
    std::optional<fnd::Size> size;
    std::optional<fnd::Point> pos;
    std::optional<std::string> axRole;
    std::optional<std::string> axLabel;
    // A field whose text is hidden (a password field); never written, it decides whether a
    // key press may keep its character.
    bool isSecureText = false;
};

}  // namespace rrc

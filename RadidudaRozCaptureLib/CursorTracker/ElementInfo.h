#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace rrc {

// A rectangle of the input-event log, in whole points.
//
// THREADING CONTRACT: plain value.
struct MouseRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const MouseRect&, const MouseRect&) = default;
};

// The accessibility description of the element an input event concerns, as written: `type` is
// the role, `label` the description. Absent fields are left out of the JSON.
//
// THREADING CONTRACT: plain value.
struct ElementInfo {
    std::optional<std::int64_t> id;
    std::optional<std::string> type;
    std::optional<std::string> title;
    std::optional<std::string> value;
    std::optional<std::string> label;
    MouseRect rect;
    friend bool operator==(const ElementInfo&, const ElementInfo&) = default;
};

}  // namespace rrc

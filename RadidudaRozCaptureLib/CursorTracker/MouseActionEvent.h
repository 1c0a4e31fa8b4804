#pragma once

#include "RadidudaRozCaptureLib/CursorTracker/ElementInfo.h"

#include <cstdint>
#include <optional>

namespace rrc {

// A mouse-button event of "input_events.json" (down, up or dragged, any button).
//
// THREADING CONTRACT: plain value.
struct MouseActionEvent {
    std::optional<std::int64_t> time;  // recording time, ms
    std::optional<int> x;              // points, capture-relative
    std::optional<int> y;
    std::optional<int> event;  // the event code
    std::optional<ElementInfo> element;
};

}  // namespace rrc

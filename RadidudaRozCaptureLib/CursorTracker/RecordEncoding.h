#pragma once

#include "RadidudaRozCaptureLib/CursorTracker/ElementInfo.h"
#include "RadidudaRozCaptureLib/CursorTracker/KeyActionEvent.h"
#include "RadidudaRozCaptureLib/CursorTracker/MouseActionEvent.h"

#include <nlohmann/json.hpp>

#include <string>

namespace rrc {

// JSON forms of the input-event records: keys are the field names in declaration order,
// absent fields left out.
//
// THREADING CONTRACT: stateless; callable from any thread.
nlohmann::ordered_json toJson(const MouseRect& rect);
nlohmann::ordered_json toJson(const ElementInfo& element);
nlohmann::ordered_json toJson(const MouseActionEvent& event);
nlohmann::ordered_json toJson(const KeyActionEvent& event);

// Pretty-printed as the records are written: two-space indent, one key per line,
// `"key" : value`, keys in their order, no trailing newline.
std::string prettyPrinted(const nlohmann::ordered_json& value);

// One line of "mouse_path.json": "[time, x, y, cursorId]".
std::string mousePathRecord(std::int64_t timeMs, int x, int y, int cursorId);

}  // namespace rrc

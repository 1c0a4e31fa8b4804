#pragma once

#include "RadidudaRozCaptureLib/Input/InputEvent.h"

#include <optional>

namespace rrc {

// How an input event is recorded.
enum class InputEventRecordKind { mousePathOnly, mouseAction, keyAction };

// One row of the event-code table.
//
// THREADING CONTRACT: plain value; the table is immutable.
struct InputEventCode {
    int code;
    InputEventRecordKind kind;
    bool triggersScreenshot;
};

// Mouse moved 10, left down/up/dragged 11-13, right 14-16, other 17-19, key down 20, key up
// 21; absent for any other type (ignored).
std::optional<InputEventCode> inputEventCode(InputEventType type);

// The types the tracker's monitor subscribes to: every mouse type and key down (key up is not
// subscribed, so it never occurs).
InputEventMask monitoredEvents();

}  // namespace rrc
